/*
 * Implements DeviceInfoSource for the running program. Each instrument query goes to
 * ProgramInstrumentApi without an index argument, while DeviceIndex and the firmware text use the
 * global CurrentDeviceIndex. Return codes are passed through unchanged.
 */
#include "library_device_source.h"

#include <cstring>

#include "driver_version_text.h"
#include "library_instrument_api.h"
#include "process_globals.h"
#include "version_text.h"

int LibraryDeviceInfoSource::DeviceIndex() {
    return CurrentDeviceIndex;
}

int LibraryDeviceInfoSource::GetHardwareInfo(char* model, char* partno, char* version) {
    return ProgramInstrumentApi().GetHardwareInfo(model, partno, version);
}

int LibraryDeviceInfoSource::GetSerialNumber(char* serial) {
    return ProgramInstrumentApi().GetSerialNumber(serial);
}

int LibraryDeviceInfoSource::GetFeatures(int* features) {
    return ProgramInstrumentApi().GetFeatures(features);
}

int LibraryDeviceInfoSource::GetNumOfInputChannels(int* nchannels) {
    return ProgramInstrumentApi().GetNumOfInputChannels(nchannels);
}

int LibraryDeviceInfoSource::GetModuleInfo(int* modelcode, int* versioncode) {
    return ProgramInstrumentApi().GetModuleInfo(modelcode, versioncode);
}

std::string LibraryDeviceInfoSource::FirmwareText() {
    char text[kFwGwVersionTextBytes] = {};
    // Not an index of an open device: nothing written, the text stays empty.
    FormatFwGwVersion(CurrentDeviceIndex, text);
    // Reads at most the buffer's size, so a text that fills the buffer without a terminator still
    // gives a bounded string.
    return std::string(text, strnlen(text, sizeof text));
}

std::string LibraryDeviceInfoSource::DriverText() {
    return service::GetDriverVersionText();
}
