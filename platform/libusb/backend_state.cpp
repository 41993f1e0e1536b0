// The back-end's one state object and small lookups on it.

#include "backend_state.h"

namespace usbbackend {

// A function-local static, so the single BackendState is built on the first call (C++ makes that
// initialisation thread-safe) and every later caller gets the same object.
BackendState& State() {
    static BackendState state;
    return state;
}

const libusb_endpoint_descriptor* Endpoint(const UsbDeviceSlot& slot, int endpoint) {
    // Each level from the configuration down to altsetting 0 is checked in turn, so a closed slot
    // or short descriptor yields null rather than an out-of-range read.
    if (slot.config == nullptr || endpoint < 0 || endpoint >= kMaxEndpoints) return nullptr;
    if (slot.config->bNumInterfaces < 1 || slot.config->interface == nullptr) return nullptr;
    const libusb_interface& iface = slot.config->interface[0];
    if (iface.num_altsetting < 1 || iface.altsetting == nullptr) return nullptr;
    const libusb_interface_descriptor& alt = iface.altsetting[0];
    // The index must also be below the interface's own endpoint count, not just kMaxEndpoints.
    if (endpoint >= alt.bNumEndpoints || alt.endpoint == nullptr) return nullptr;
    return &alt.endpoint[endpoint];
}

}  // namespace usbbackend
