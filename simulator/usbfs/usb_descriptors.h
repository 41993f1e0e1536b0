#pragma once
// The USB descriptors the emulated instrument presents: the device descriptor, its one
// configuration (interface 0 with the bulk-out and bulk-in endpoints of
// usb_device_model.h) and the string descriptors, all built from the model's identity.

#include <cstdint>
#include <string>
#include <vector>

#include "usb_device_model.h"

namespace sim {

enum class UsbSpeed { kFull, kHigh, kSuper };

// The bus speed that goes with a bulk endpoint's maximum packet size.
UsbSpeed SpeedForPacketSize(uint16_t bulkMaxPacket);
// The speed in Mbit/s as sysfs writes it ("12", "480", "5000").
const char* SpeedSysfsText(UsbSpeed speed);

// String descriptor indices of the device descriptor.
constexpr uint8_t kManufacturerStringIndex = 1;
constexpr uint8_t kProductStringIndex = 2;
constexpr uint8_t kSerialStringIndex = 3;

struct UsbDescriptors {
    std::vector<uint8_t> device;         // 18 bytes
    std::vector<uint8_t> configuration;  // configuration, interface, endpoints (and companions)
    UsbSpeed speed = UsbSpeed::kSuper;
    uint16_t bulkMaxPacket = 1024;

    // What the sysfs attribute "descriptors" holds: the device descriptor followed by
    // the whole configuration.
    std::vector<uint8_t> SysfsBlob() const;
};

UsbDescriptors BuildDescriptors(const UsbIdentity& identity);

// The string descriptor with this index (0: the language list), UTF-16LE as on the
// wire; empty when the device has no such string.
std::vector<uint8_t> StringDescriptor(const UsbIdentity& identity, uint8_t index);

// The descriptors of an xHCI root hub, for the bus the device hangs on.
UsbDescriptors BuildRootHubDescriptors(UsbSpeed speed);

}  // namespace sim
