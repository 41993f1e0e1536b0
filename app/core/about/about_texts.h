#pragma once
// The texts the About box, the support request and the update check show: product
// line, version block, and the support text that joins them with the device and
// system parts. Made once at start-up.

#include <string>

#include "device_text.h"

// Product name + " \nTime Correlated Photon Counting System".
std::string BuildProductLine(const std::string& productName);

// "Software version " + version + "    " + build date + "\nBuild  " + private build + "\n".
// The build date has the form "Dec 15 2023".
std::string BuildVersionBlock(const std::string& versionText, const std::string& buildDate,
                              const std::string& privateBuild);

// The date this program was built, "Mmm dd yyyy".
std::string ProgramBuildDate();

// Product line + "\n" + version block + "\n" + device part + system text + "\n".
std::string BuildSupportText(const std::string& productLine, const std::string& versionBlock,
                             const std::string& devicePart, const std::string& systemText);

struct AboutTexts {
    std::string productLine;
    std::string legalNotice;
    std::string versionBlock;
    std::string deviceText;
    std::string systemText;
    std::string supportText;
};

// What the update check sends: the product code, the instrument's serial number
// ("0000000" without one) and the program's version.
struct UpdateCheckInputs {
    std::string productCode;
    std::string serialNumber;
    std::string version;
};

UpdateCheckInputs BuildUpdateCheckInputs(DeviceInfoSource& source, const std::string& version);
