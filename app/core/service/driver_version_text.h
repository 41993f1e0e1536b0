#pragma once
// The installed USB driver's date and version for the information and support texts:
// "dd/mm/yyyy - a.b.c.d" for the first instrument the setup interface lists, or "n.a.".
//
// The search is portable and walks a DriverDeviceList; driver_version_text_win.cpp
// gives it the SetupAPI list of the driver's device-interface class. Without SetupAPI
// (natively) the text is "n.a.".

#include <cstdint>
#include <string>

namespace service {

struct DriverInfo {
    int day = 0, month = 0, year = 0;  // the driver's date
    uint64_t version = 0;              // four 16-bit parts, most significant first
};

// The present devices of the driver's interface class, by device number.
class DriverDeviceList {
  public:
    virtual ~DriverDeviceList() = default;
    virtual bool Device(int n) = 0;                       // device n exists
    virtual bool InstanceId(int n, std::string* id) = 0;  // false ends the search
    virtual std::string HardwareId(int n) = 0;
    virtual void SelectInstalledDriver(int n) = 0;          // builds its driver list
    virtual bool FirstDriver(int n, DriverInfo* info) = 0;  // false when it has none
};

constexpr const char* kNoDriverText = "n.a.";

// "%02d/%02d/%04d - %d.%d.%d.%d".
std::string FormatDriverText(const DriverInfo& info);

// The hardware id cut before its last backslash is "USB".
bool IsUsbHardwareId(const std::string& hardwareId);

// The upper-cased hardware id holds "USB\VID_vvvv" and "&PID_pppp".
bool MatchesInstrument(const std::string& hardwareId, uint16_t vendorId, uint16_t productId);

// The search over a list; null stands for a list the system could not give (it prints
// "Error Details:[INVALID_HANDLE_VALUE]" to standard output).
std::string DriverTextFromList(DriverDeviceList* list, uint16_t vendorId, uint16_t productId);

// The text for the Tessarin 770 on this machine.
std::string GetDriverVersionText();

}  // namespace service
