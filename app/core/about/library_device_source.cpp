#include "library_device_source.h"

#include <cstring>

#include "driver_version_text.h"
#include "process_globals.h"
#include "ts770lib.h"
#include "version_text.h"

int LibraryDeviceInfoSource::DeviceIndex() {
    return CurrentDeviceIndex;
}

int LibraryDeviceInfoSource::GetHardwareInfo(char* model, char* partno, char* version) {
    return TS770_GetHardwareInfo(CurrentDeviceIndex, model, partno, version);
}

int LibraryDeviceInfoSource::GetSerialNumber(char* serial) {
    return TS770_GetSerialNumber(CurrentDeviceIndex, serial);
}

int LibraryDeviceInfoSource::GetFeatures(int* features) {
    return TS770_GetFeatures(CurrentDeviceIndex, features);
}

int LibraryDeviceInfoSource::GetNumOfInputChannels(int* nchannels) {
    return TS770_GetNumOfInputChannels(CurrentDeviceIndex, nchannels);
}

int LibraryDeviceInfoSource::GetModuleInfo(int* modelcode, int* versioncode) {
    return TS770_GetModuleInfo(CurrentDeviceIndex, modelcode, versioncode);
}

std::string LibraryDeviceInfoSource::FirmwareText() {
    char text[kFwGwVersionTextBytes] = {};
    // Not an index of an open device: nothing written, the text stays empty.
    FormatFwGwVersion(CurrentDeviceIndex, text);
    return std::string(text, strnlen(text, sizeof text));
}

std::string LibraryDeviceInfoSource::DriverText() {
    return service::GetDriverVersionText();
}
