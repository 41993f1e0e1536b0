// g_transport of the Windows builds (TS770Lib.dll and the acquisition program): the
// Windows back-end over WinUSB. Valid from load; under Wine the library's first open
// may hand the slots to the host module instead.

#include "winusb/backend_slots.h"
#include "transport/transport_table.h"
#include "winusb/usb_backend.h"
#include "winusb/win32_backend_system.h"
#include "winusb/winusb_kit.h"

using namespace winbackend;

TransportTable g_transport = {
    kTransportTableSize,
    kTransportInterfaceVersion,
    0,
    0,
    winbackend::UsbOpenDevice,
    winbackend::UsbGetDriverVersion,
    winbackend::UsbGetFwVersion,
    winbackend::UsbRegisterNotification,
    winbackend::UsbGetMaxPacketSize,
    winbackend::UsbGetStringDescriptor,
    winbackend::UsbVendorRequest,
    winbackend::UsbBulkRead,
    winbackend::UsbBulkTransfer,
    winbackend::UsbResetEndpoint,
    winbackend::UsbCloseDevice,
    winbackend::UsbIsOpen,
    winbackend::UsbAbortEndpoint,
    winbackend::UsbGetProductId,
    winbackend::UsbGetVersionStrings,
    winbackend::UsbNoOperation,
    winbackend::UsbSetTimeout,
    winbackend::UsbStartBulkReads,
};

namespace {

struct WinUsbBackend {
    WinUsbKit kit;
    Win32BackendSystem system;
    UsbBackend backend{kit, system};
};

// Made current while the module's constructors run, before DllMain or main. Never
// destroyed: at process exit the system closes the handles, and no USB work runs under
// the loader lock; an unload has closed every device before (DllMain).
const bool g_installed = [] {
    static WinUsbBackend* const instance = new WinUsbBackend;
    UseUsbBackend(&instance->backend);
    return true;
}();

}  // namespace
