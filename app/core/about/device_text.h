#pragma once
// The instrument part of the About box and of the support text: identity, versions,
// features, channels and the module line of the open instrument, or the note that
// no instrument is accessible.

#include <string>

// What the device text asks of the library for the program's current device. The
// program's implementation calls the TS770_ functions with CurrentDeviceIndex
// (LibraryDeviceInfoSource); tests script the answers. Results are the library's.
class DeviceInfoSource {
  public:
    virtual ~DeviceInfoSource() = default;
    virtual int DeviceIndex() = 0;
    virtual int GetHardwareInfo(char* model, char* partno, char* version) = 0;  // 24, 8, 8 bytes
    virtual int GetSerialNumber(char* serial) = 0;                              // 8 bytes
    virtual int GetFeatures(int* features) = 0;
    virtual int GetNumOfInputChannels(int* nchannels) = 0;
    virtual int GetModuleInfo(int* modelcode, int* versioncode) = 0;
    // "FW a.b - GW c.d" of the device whose hardware information was just read.
    virtual std::string FirmwareText() = 0;
    // The installed driver's date and version, or "n.a.".
    virtual std::string DriverText() = 0;
};

constexpr const char* kNoHardwareText = "Tessarin 770 hardware is not accessible.\n";
constexpr const char* kSerialNumberRequest =
    "Please provide the serial number of your device \nfrom the label on the back of the "
    "housing.\n";

struct DeviceTexts {
    bool accessible = false;
    std::string deviceText;   // the About box's device text
    std::string supportPart;  // what the support text carries for the device
};

DeviceTexts BuildDeviceTexts(DeviceInfoSource& source);

// "M%1d   %04d   %02d%02d  %02d%02d\n": the module's model code and the four bytes of
// its version code, most significant first.
std::string ModuleLine(int module, int modelCode, int versionCode);
// "M%1d   n.a.\n"
std::string ModuleUnavailableLine(int module);
