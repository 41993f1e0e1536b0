/*
 * Builds the raw byte images of the USB descriptors for the emulated device and for the root hub
 * above it. The bus speed comes from the bulk maximum packet size. That speed sets the USB version
 * field, the control packet size and whether each endpoint gets a SuperSpeed companion. A
 * configuration is assembled by appending a header, an interface and its endpoints.
 * FinishConfiguration must run last, because it patches the final size into the header. String
 * descriptors are produced on demand per index.
 */
#include "usb_descriptors.h"

namespace sim {
namespace {

constexpr uint8_t kDeviceType = 1;
constexpr uint8_t kConfigurationType = 2;
constexpr uint8_t kStringType = 3;
constexpr uint8_t kInterfaceType = 4;
constexpr uint8_t kEndpointType = 5;
constexpr uint8_t kSsCompanionType = 0x30;

// Writes the value little-endian, low byte first: 0x0320 becomes 0x20, 0x03.
void Put16(std::vector<uint8_t>& out, uint16_t v) {
    out.push_back(static_cast<uint8_t>(v & 0xFF));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

std::vector<uint8_t> DeviceDescriptor(UsbSpeed speed, uint16_t vendor, uint16_t product,
                                      uint16_t release, uint8_t deviceClass, bool strings) {
    std::vector<uint8_t> d = {18, kDeviceType};
    // bcdUSB: 3.2 for SuperSpeed, 2.0 for high speed, 1.1 otherwise.
    Put16(d, speed == UsbSpeed::kSuper ? 0x0320 : speed == UsbSpeed::kHigh ? 0x0200 : 0x0110);
    d.push_back(deviceClass);
    d.push_back(0);                                                      // subclass
    // Only a SuperSpeed hub (class 9) gets protocol 3; every other combination gets 0.
    d.push_back(speed == UsbSpeed::kSuper && deviceClass == 9 ? 3 : 0);  // protocol
    d.push_back(speed == UsbSpeed::kSuper ? 9 : 64);  // control packet size (2^9 on SuperSpeed)
    Put16(d, vendor);
    Put16(d, product);
    Put16(d, release);
    d.push_back(strings ? kManufacturerStringIndex : 0);
    d.push_back(strings ? kProductStringIndex : 0);
    d.push_back(strings ? kSerialStringIndex : 0);
    d.push_back(1);  // one configuration
    return d;
}

void AppendEndpoint(std::vector<uint8_t>& c, UsbSpeed speed, uint8_t address, uint8_t attributes,
                    uint16_t maxPacket, uint8_t interval) {
    c.insert(c.end(), {7, kEndpointType, address, attributes});
    Put16(c, maxPacket);
    c.push_back(interval);
    if (speed == UsbSpeed::kSuper) {
        // bulk: bursts of 16 packets; interrupt: bytes per service interval
        const bool bulk = (attributes & 3) == 2;
        // The companion must directly follow its endpoint; for bulk, bMaxBurst 15 means 16
        // packets.
        c.insert(c.end(), {6, kSsCompanionType, static_cast<uint8_t>(bulk ? 15 : 0), 0});
        Put16(c, bulk ? 0 : maxPacket);
    }
}

// Stores wTotalLength from the current size, so it must follow every append. A full-speed device
// is 9+9+7+7 = 32 bytes; SuperSpeed adds two 6-byte companions for 44.
void FinishConfiguration(std::vector<uint8_t>& c) {
    c[2] = static_cast<uint8_t>(c.size() & 0xFF);
    c[3] = static_cast<uint8_t>(c.size() >> 8);
}

}  // namespace

// 1024 gives SuperSpeed and 512 gives high speed; any other size up to 511 (64, for one) gives
// full speed.
UsbSpeed SpeedForPacketSize(uint16_t bulkMaxPacket) {
    if (bulkMaxPacket > 512) return UsbSpeed::kSuper;
    if (bulkMaxPacket == 512) return UsbSpeed::kHigh;
    return UsbSpeed::kFull;
}

const char* SpeedSysfsText(UsbSpeed speed) {
    switch (speed) {
        case UsbSpeed::kSuper:
            return "5000";
        case UsbSpeed::kHigh:
            return "480";
        case UsbSpeed::kFull:
            break;
    }
    return "12";
}

std::vector<uint8_t> UsbDescriptors::SysfsBlob() const {
    std::vector<uint8_t> blob = device;
    blob.insert(blob.end(), configuration.begin(), configuration.end());
    return blob;
}

UsbDescriptors BuildDescriptors(const UsbIdentity& identity) {
    UsbDescriptors d;
    d.bulkMaxPacket = identity.bulkMaxPacket;
    d.speed = SpeedForPacketSize(identity.bulkMaxPacket);
    // Class 0 leaves the class to the interface; the string indices are filled in.
    d.device = DeviceDescriptor(d.speed, identity.vendorId, identity.productId, identity.bcdDevice,
                                0, true);
    auto& c = d.configuration;
    // configuration 1, self-powered, 0 mA
    c = {9, kConfigurationType, 0, 0, 1, 1, 0, 0xC0, 0};
    c.insert(c.end(), {9, kInterfaceType, 0, 0, 2, 0xFF, 0, 0, 0});  // vendor-specific
    AppendEndpoint(c, d.speed, kBulkOutEndpoint, 2, identity.bulkMaxPacket, 0);
    AppendEndpoint(c, d.speed, kBulkInEndpoint, 2, identity.bulkMaxPacket, 0);
    FinishConfiguration(c);
    return d;
}

UsbDescriptors BuildRootHubDescriptors(UsbSpeed speed) {
    UsbDescriptors d;
    d.speed = speed;
    d.bulkMaxPacket = 0;
    // Product 3 marks a SuperSpeed root hub, 2 any other.
    const uint16_t product = speed == UsbSpeed::kSuper ? 3 : 2;  // Linux Foundation root hubs
    d.device = DeviceDescriptor(speed, 0x1D6B, product, 0x0601, 9, false);
    auto& c = d.configuration;
    c = {9, kConfigurationType, 0, 0, 1, 1, 0, 0xE0, 0};
    c.insert(c.end(), {9, kInterfaceType, 0, 0, 1, 9, 0, 0, 0});
    // One interrupt-in endpoint with 4-byte packets. Its interval is counted in frames at full
    // speed, so 255 there, and 12 at the higher speeds.
    AppendEndpoint(c, speed, 0x81, 3, 4, speed == UsbSpeed::kFull ? 255 : 12);
    FinishConfiguration(c);
    return d;
}

std::vector<uint8_t> StringDescriptor(const UsbIdentity& identity, uint8_t index) {
    // Language ID 0x0409, little-endian.
    if (index == 0) return {4, kStringType, 0x09, 0x04};  // English (United States)
    const std::string* text = nullptr;
    if (index == kManufacturerStringIndex) text = &identity.manufacturer;
    if (index == kProductStringIndex) text = &identity.product;
    if (index == kSerialStringIndex) text = &identity.serial;
    // Any index other than 0 to 3 yields an empty vector.
    if (text == nullptr) return {};
    // a descriptor is at most 255 bytes: 126 characters after its two-byte head
    const size_t chars = text->size() < 126 ? text->size() : 126;
    std::vector<uint8_t> d = {static_cast<uint8_t>(2 + 2 * chars), kStringType};
    for (size_t i = 0; i < chars; ++i) {
        // Each character becomes one UTF-16LE unit: its byte, then a zero high byte.
        d.push_back(static_cast<uint8_t>((*text)[i]));  // the identity texts are ASCII
        d.push_back(0);
    }
    return d;
}

}  // namespace sim
