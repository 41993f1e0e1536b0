/*
 * Answers control transfers on endpoint 0. A transfer is routed by the type bits of bmRequestType:
 * standard requests are answered from the descriptors and from fixed answers for one configuration
 * with one interface, vendor requests go to the model, and every other type stalls. Each result is
 * a usbfs-style status plus the length of the data stage, which never exceeds the host's wLength.
 */
#include "control_requests.h"

#include <cerrno>
#include <cstring>
#include <vector>

namespace sim {
namespace {

// Bits 5 and 6 of bmRequestType give the type: 0x00 standard, 0x20 class, 0x40 vendor; class and
// the reserved value stall.
constexpr uint8_t kTypeMask = 0x60;
constexpr uint8_t kTypeStandard = 0x00;
constexpr uint8_t kTypeVendor = 0x40;

constexpr uint8_t kGetStatus = 0;
constexpr uint8_t kClearFeature = 1;
constexpr uint8_t kSetFeature = 3;
constexpr uint8_t kGetDescriptor = 6;
constexpr uint8_t kGetConfiguration = 8;
constexpr uint8_t kSetConfiguration = 9;
constexpr uint8_t kGetInterface = 10;
constexpr uint8_t kSetInterface = 11;

// -EPIPE is how usbfs reports a stalled endpoint to its client.
ControlResult Stall() {
    return {-EPIPE, 0};
}

// The answer is cut to wLength. For example, an 18-byte device descriptor requested with length 8
// copies 8 bytes and reports actual 8. An empty answer stalls, so any index for which a descriptor
// builder returns nothing makes the request stall.
ControlResult Reply(const std::vector<uint8_t>& bytes, const SetupPacket& setup, uint8_t* data) {
    if (bytes.empty()) return Stall();
    const size_t n = bytes.size() < setup.length ? bytes.size() : setup.length;
    if (n > 0) std::memcpy(data, bytes.data(), n);
    return {0, static_cast<int>(n)};
}

ControlResult GetDescriptor(const UsbIdentity& identity, const UsbDescriptors& descriptors,
                            const SetupPacket& setup, uint8_t* data) {
    // The high byte of wValue is the descriptor type and the low byte its index: value 0x0302 asks
    // for string descriptor 2.
    const uint8_t type = static_cast<uint8_t>(setup.value >> 8);
    const uint8_t index = static_cast<uint8_t>(setup.value & 0xFF);
    switch (type) {
        case 1:
            return Reply(descriptors.device, setup, data);
        case 2:
            // Configuration descriptors are served only for index 0, the single configuration.
            return index == 0 ? Reply(descriptors.configuration, setup, data) : Stall();
        case 3:
            return Reply(StringDescriptor(identity, index), setup, data);
        default:
            return Stall();  // no BOS, qualifier or other-speed descriptors
    }
}

ControlResult StandardRequest(const UsbIdentity& identity, const UsbDescriptors& descriptors,
                              const SetupPacket& setup, uint8_t* data) {
    switch (setup.request) {
        case kGetDescriptor:
            return setup.DeviceToHost() ? GetDescriptor(identity, descriptors, setup, data)
                                        : Stall();
        case kGetStatus:
            // Two zero bytes: no status bits are set.
            return Reply({0, 0}, setup, data);
        case kGetConfiguration:
            // Configuration 1 is always reported as active, whatever SET_CONFIGURATION was sent.
            return Reply({1}, setup, data);
        case kGetInterface:
            return Reply({0}, setup, data);
        case kSetConfiguration:
            // Only configuration value 1 is accepted; 0, which unconfigures the device, stalls.
            return setup.value == 1 ? ControlResult{} : Stall();
        case kSetInterface:
            return setup.index == 0 && setup.value == 0 ? ControlResult{} : Stall();
        case kClearFeature:
        case kSetFeature:
            // Feature requests succeed without changing anything.
            return {};
        default:
            return Stall();
    }
}

ControlResult VendorRequest(UsbDeviceModel& model, const SetupPacket& setup, uint8_t* data) {
    // Bit 7 of bmRequestType picks the direction, and the same buffer is filled by ControlIn or
    // read by ControlOut.
    const int n =
        setup.DeviceToHost()
            ? model.ControlIn(setup.request, setup.value, setup.index, data, setup.length)
            : model.ControlOut(setup.request, setup.value, setup.index, data, setup.length);
    if (n < 0) return Stall();
    // A model that reports more bytes than wLength is clamped, so actual never exceeds the buffer
    // the caller gave.
    return {0, n < setup.length ? n : setup.length};
}

}  // namespace

SetupPacket SetupPacket::FromBytes(const uint8_t* b) {
    SetupPacket s;
    s.requestType = b[0];
    s.request = b[1];
    // The fields are little-endian: b[2] = 0x00 and b[3] = 0x03 give value 0x0300.
    s.value = static_cast<uint16_t>(b[2] | (b[3] << 8));
    s.index = static_cast<uint16_t>(b[4] | (b[5] << 8));
    s.length = static_cast<uint16_t>(b[6] | (b[7] << 8));
    return s;
}

ControlResult RunControlTransfer(UsbDeviceModel& model, const UsbIdentity& identity,
                                 const UsbDescriptors& descriptors, const SetupPacket& setup,
                                 uint8_t* data) {
    switch (setup.requestType & kTypeMask) {
        case kTypeStandard:
            return StandardRequest(identity, descriptors, setup, data);
        case kTypeVendor:
            return VendorRequest(model, setup, data);
        default:
            return Stall();  // no class requests
    }
}

}  // namespace sim
