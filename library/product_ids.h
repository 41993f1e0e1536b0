#pragma once
// The identity of the Tessarin 770 as the library looks for it and as the simulated
// instrument presents it. Chosen once here; the library, its back-ends and the simulator
// all use these values.

#include <cstdint>

namespace product {

// USB vendor id of the instrument and its product ids. The library opens the first one;
// the transport copies a 12-character serial for the second and 8 characters otherwise.
constexpr uint16_t kVendorId = 0x2F3A;
constexpr uint16_t kProductId = 0x0770;
constexpr uint16_t kProductIdLongSerial = 0x0771;

// Device-interface GUID under which the instrument's driver lists it on Windows
// {26FCA374-E7AD-4693-A33C-9CC8FB7F3DDA} (the INF gives WinUSB the same value).
struct InterfaceGuid {
    uint32_t data1;
    uint16_t data2;
    uint16_t data3;
    uint8_t data4[8];
};
constexpr InterfaceGuid kDriverInterfaceGuid = {
    0x26FCA374, 0xE7AD, 0x4693, {0xA3, 0x3C, 0x9C, 0xC8, 0xFB, 0x7F, 0x3D, 0xDA}};

// Name of the instrument's USB driver, passed to the transport's open.
constexpr const char* kDriverName = "vurerud";

// USB strings of the instrument.
constexpr const char* kManufacturer = "Tessarin";
constexpr const char* kProductText = "Tessarin 770";

// Model text kept in the hardware-information record (12 characters, no terminator).
constexpr const char* kModelText = "Tessarin 770";
constexpr int kModelTextLength = 12;
// The caller's serial-number buffer, its terminating zero included.
constexpr int kSerialBytes = 8;

// Six-digit part number; the hardware-information record holds it with a terminating zero.
constexpr const char* kPartNumber = "930770";
constexpr int kPartNumberLength = 6;

// Serial numbers are seven decimal digits ("%07u"), so that the 8-byte serial text of the
// library always has room for its terminating zero.
constexpr int kSerialDigits = 7;
constexpr const char* kSerialFormat = "%07u";

// Versions the library accepts: USB firmware 0.30 and later minors, gateware major 2.
constexpr int kFirmwareMajor = 0;
constexpr int kFirmwareMinMinor = 30;
constexpr int kGatewareMajor = 2;

// Module interface version the library speaks.
constexpr uint32_t kModuleInterfaceVersion = 0x00060001;

}  // namespace product
