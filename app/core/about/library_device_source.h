#pragma once
// The device text's library calls in the program: the instrument's library calls
// (ProgramInstrumentApi, on the program's CurrentDeviceIndex), the built-in library's
// firmware text and the installed driver's text.

#include "device_text.h"

class LibraryDeviceInfoSource : public DeviceInfoSource {
  public:
    int DeviceIndex() override;
    int GetHardwareInfo(char* model, char* partno, char* version) override;
    int GetSerialNumber(char* serial) override;
    int GetFeatures(int* features) override;
    int GetNumOfInputChannels(int* nchannels) override;
    int GetModuleInfo(int* modelcode, int* versioncode) override;
    std::string FirmwareText() override;
    std::string DriverText() override;
};
