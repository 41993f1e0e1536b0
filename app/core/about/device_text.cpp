/*
 * Builds the instrument text from a DeviceInfoSource, starting with the hardware information. If
 * that read fails, only the not-accessible note is produced, and the support part adds a request
 * for the serial number. Otherwise the text gets the device index, the serial number, the
 * hardware, firmware and driver versions, the optional features and channel lines, and module 0's
 * line. In that case the support part is a copy of the same text.
 */
#include "device_text.h"

#include <cstdio>
#include <cstring>

#include "ts770lib.h"

namespace {

// A library text field of `size` bytes, which need not be terminated.
std::string Field(const char* bytes, std::size_t size) {
    // strnlen stops at size, so a field filled to its last byte with no zero still gives at most
    // size characters.
    return std::string(bytes, strnlen(bytes, size));
}

std::string Printf1(const char* format, int value) {
    char text[64];
    // Output longer than 63 characters is cut off, and snprintf always terminates the buffer.
    std::snprintf(text, sizeof text, format, value);
    return text;
}

void AppendSerialLine(DeviceInfoSource& source, std::string& text) {
    char serial[9] = {};
    if (source.GetSerialNumber(serial) == TS770_ERROR_NONE) {
        text += "    Serial #  " + Field(serial, 8) + "\n";
    } else {
        text += "    Cannot obtain serial number.\n";
    }
}

void AppendOptionalLines(DeviceInfoSource& source, std::string& text) {
    // Each line is left out when its call fails. Features print as eight zero-padded hex digits,
    // so 0x1A gives "0000001A".
    int features = 0;
    if (source.GetFeatures(&features) == TS770_ERROR_NONE) {
        char line[40];
        std::snprintf(line, sizeof line, "Feature set  %08X\n\n", static_cast<unsigned>(features));
        text += line;
    }
    int channels = 0;
    if (source.GetNumOfInputChannels(&channels) == TS770_ERROR_NONE) {
        text += Printf1("Active input channels  %1d\n", channels);
    }
}

}  // namespace

std::string ModuleLine(int module, int modelCode, int versionCode) {
    const unsigned v = static_cast<unsigned>(versionCode);
    char line[64];
    // Worked example: versionCode 0x01020304 with model 7 prints "0007   0102  0304".
    std::snprintf(line, sizeof line, "M%1d   %04d   %02d%02d  %02d%02d\n", module, modelCode,
                  static_cast<int>(v >> 24), static_cast<int>((v >> 16) & 0xFF),
                  static_cast<int>((v >> 8) & 0xFF), static_cast<int>(v & 0xFF));
    return line;
}

std::string ModuleUnavailableLine(int module) {
    return Printf1("M%1d   n.a.\n", module);
}

DeviceTexts BuildDeviceTexts(DeviceInfoSource& source) {
    DeviceTexts out;
    // One byte more than the library writes: the copies are always terminated.
    char model[25] = {}, partno[9] = {}, version[9] = {};
    // If the hardware read fails, no further calls are made and accessible stays false.
    if (source.GetHardwareInfo(model, partno, version) != TS770_ERROR_NONE) {
        out.deviceText = kNoHardwareText;
        out.supportPart = std::string(kNoHardwareText) + kSerialNumberRequest;
        return out;
    }
    out.accessible = true;
    std::string& text = out.deviceText;
    // There is no newline after the index, so the serial line that follows, which begins with
    // spaces, stays on the same line.
    text = Printf1("Device # %1d", source.DeviceIndex());
    AppendSerialLine(source, text);
    text += "Hardware model   " + Field(model, 24) + "\n";
    text += "Hardware part number   " + Field(partno, 8) + "\n";
    text += "Hardware version   " + Field(version, 8) + "\n";
    text += "Firmware version   " + source.FirmwareText() + "\n";
    text += "Driver version   " + source.DriverText() + "\n";
    AppendOptionalLines(source, text);
    text += "\nModule Version Details:\n";
    int modelCode = 0, versionCode = 0;
    if (source.GetModuleInfo(&modelCode, &versionCode) == TS770_ERROR_NONE) {
        text += ModuleLine(0, modelCode, versionCode);
    } else {
        text += ModuleUnavailableLine(0);
    }
    out.supportPart = text;
    return out;
}
