#pragma once
// Control transfers on endpoint 0: the standard requests a host sends during
// enumeration and string reads, answered from the descriptors; vendor requests go to
// the instrument model.

#include <cstdint>

#include "usb_descriptors.h"
#include "usb_device_model.h"

namespace sim {

struct SetupPacket {
    uint8_t requestType = 0;
    uint8_t request = 0;
    uint16_t value = 0;
    uint16_t index = 0;
    uint16_t length = 0;

    bool DeviceToHost() const { return (requestType & 0x80) != 0; }
    static SetupPacket FromBytes(const uint8_t* bytes);  // 8 bytes, little-endian
};

struct ControlResult {
    int status = 0;  // 0, or a negative errno as usbfs reports it (-EPIPE: stalled)
    int actual = 0;  // bytes transferred in the data stage
};

// Runs one control transfer. `data` holds setup.length bytes: filled for device-to-host,
// read for host-to-device.
ControlResult RunControlTransfer(UsbDeviceModel& model, const UsbIdentity& identity,
                                 const UsbDescriptors& descriptors, const SetupPacket& setup,
                                 uint8_t* data);

}  // namespace sim
