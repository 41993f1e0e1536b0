/*
 * Builds the fixed texts for the About box and the support text by plain string concatenation. It
 * also gathers the update check's inputs: the product code, the instrument's serial number when
 * the library returns it, and the version.
 */
#include "about_texts.h"

#include <cstring>

#include "ts770lib.h"
#include "update_texts.h"

std::string BuildProductLine(const std::string& productName) {
    return productName + " \nTime Correlated Photon Counting System";
}

std::string BuildVersionBlock(const std::string& versionText, const std::string& buildDate,
                              const std::string& privateBuild) {
    return "Software version " + versionText + "    " + buildDate + "\nBuild  " + privateBuild +
           "\n";
}

std::string ProgramBuildDate() {
    // The date is fixed when this file is compiled, not when the program runs.
    return __DATE__;
}

std::string BuildSupportText(const std::string& productLine, const std::string& versionBlock,
                             const std::string& devicePart, const std::string& systemText) {
    return productLine + "\n" + versionBlock + "\n" + devicePart + systemText + "\n";
}

UpdateCheckInputs BuildUpdateCheckInputs(DeviceInfoSource& source, const std::string& version) {
    UpdateCheckInputs inputs{update_text::kProductCode, update_text::kNoSerial, version};
    char serial[9] = {};
    if (source.GetSerialNumber(serial) == TS770_ERROR_NONE) {
        // Takes at most 8 bytes and stops at the first zero. A failed call keeps the no-serial
        // default.
        inputs.serialNumber.assign(serial, strnlen(serial, 8));
    }
    return inputs;
}
