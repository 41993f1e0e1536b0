/*
 * Builds the driver text "dd/mm/yyyy - a.b.c.d" by walking a DriverDeviceList for the first
 * present USB device that matches the vendor and product ids and has a driver. Each device has its
 * installed driver selected before its first driver's date and version are formatted.
 */
#include "driver_version_text.h"

#include <cctype>
#include <cstdio>

namespace service {

std::string FormatDriverText(const DriverInfo& info) {
    char text[96];
    std::snprintf(text, sizeof text, "%02d/%02d/%04d - %d.%d.%d.%d", info.day, info.month,
                  info.year, static_cast<int>((info.version >> 48) & 0xFFFF),
                  static_cast<int>((info.version >> 32) & 0xFFFF),
                  static_cast<int>((info.version >> 16) & 0xFFFF),
                  static_cast<int>(info.version & 0xFFFF));
    return text;
}

bool IsUsbHardwareId(const std::string& hardwareId) {
    // Cuts at the last backslash, so "USB\VID_1234&PID_5678" passes but an id with a further
    // "\REV" part does not; the comparison is case-sensitive.
    const size_t cut = hardwareId.rfind('\\');
    return cut != std::string::npos && hardwareId.substr(0, cut) == "USB";
}

bool MatchesInstrument(const std::string& hardwareId, uint16_t vendorId, uint16_t productId) {
    std::string upper = hardwareId;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    char vendor[16], productText[16];
    // %04X pads and upper-cases the ids, e.g. vendor 0xABC gives "USB\VID_0ABC", which matches
    // against the upper-cased id.
    std::snprintf(vendor, sizeof vendor, "USB\\VID_%04X", vendorId);
    std::snprintf(productText, sizeof productText, "&PID_%04X", productId);
    return upper.find(vendor) != std::string::npos && upper.find(productText) != std::string::npos;
}

std::string DriverTextFromList(DriverDeviceList* list, uint16_t vendorId, uint16_t productId) {
    if (list == nullptr) {
        std::printf("Error Details:[%s]\n", "INVALID_HANDLE_VALUE");
        return kNoDriverText;
    }
    for (int n = 0; list->Device(n); ++n) {
        std::string instance;
        // A device whose instance id cannot be read ends the whole search, unlike the skips below.
        if (!list->InstanceId(n, &instance)) break;
        const std::string hardwareId = list->HardwareId(n);
        if (!IsUsbHardwareId(hardwareId)) continue;
        // Called for every USB device, including ones the next check rejects.
        list->SelectInstalledDriver(n);
        if (!MatchesInstrument(hardwareId, vendorId, productId)) continue;
        DriverInfo info;
        if (!list->FirstDriver(n, &info)) continue;
        return FormatDriverText(info);
    }
    return kNoDriverText;
}

}  // namespace service
