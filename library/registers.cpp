#include "registers.h"

#include "device_record.h"
#include "library_hooks.h"
#include "transport/transport_table.h"
#include "ts770lib.h"

namespace {

// One call of the vendor-request slot. Back-ends report success either as 0 (libusb) or
// as the bytes transferred (Windows): a positive count below the length asked for is a
// short transfer and fails like any other, so that the rest of the word is never taken
// for data.
int VendorRequest(int devidx, int directionIn, uint8_t request, uint16_t value, uint16_t length,
                  void* buffer) {
    const int r =
        g_transport.UsbVendorRequest(devidx, directionIn, request, value, 0, length, buffer);
    if (r > 0 && r < static_cast<int>(length)) return kUsbTransferFail;
    return r;
}

}  // namespace

int RegRead(int devidx, uint16_t address, void* word, uint16_t length) {
    int r = VendorRequest(devidx, 1, kRequestRegister, address, length, word);
    return TransportResultToCode(TransportOp::VendorRequest, r);
}

int RegWrite(int devidx, uint16_t address, const void* word, uint16_t length) {
    // The slot takes a non-const buffer for both directions; an out transfer only reads it.
    int r = VendorRequest(devidx, 0, kRequestRegister, address, length, const_cast<void*>(word));
    return TransportResultToCode(TransportOp::VendorRequest, r);
}

int FifoResetRequest(int devidx) {
    int r = VendorRequest(devidx, 0, kRequestFifoReset, 0, 0, nullptr);
    return TransportResultToCode(TransportOp::VendorRequest, r);
}

int MbClear(int devidx) {
    uint32_t& word = g_devices[devidx].regs.mbStatus;
    word = 0;
    return RegWrite(devidx, reg::kMbStatus, &word, sizeof word);
}

int MbWaitAck(int devidx, int pauseMs, int tries) {
    uint32_t& word = g_devices[devidx].regs.mbStatus;
    for (int i = 0; i < tries; ++i) {
        if (RegRead(devidx, reg::kMbStatus, &word, sizeof word) != 0)
            return TS770_ERROR_USB_VCMD_FAIL;
        if (word & kMbAckBit) {
            return (word & kMbResultMask) == 0 ? TS770_ERROR_NONE : TS770_ERROR_MB_ACK_FAIL;
        }
        LibrarySleepMs(pauseMs > 0 ? pauseMs : 0);
    }
    return TS770_ERROR_MB_ACK_TIMEOUT;
}

int MbCommand(int devidx, uint16_t address, const void* word, uint16_t length, int pauseMs,
              int tries) {
    if (int rc = MbClear(devidx)) return rc;
    if (int rc = RegWrite(devidx, address, word, length)) return rc;
    return MbWaitAck(devidx, pauseMs, tries);
}

int TransportResultToCode(TransportOp op, int result) {
    if (op == TransportOp::Open) {
        if (result >= 0 || result == kUsbAlreadyOpen) return TS770_ERROR_NONE;
        return result == kUsbDeviceBusy ? TS770_ERROR_DEVICE_BUSY : TS770_ERROR_DEVICE_OPEN_FAIL;
    }
    if (op == TransportOp::IsOpen) {
        return result == 0 ? TS770_ERROR_NONE : TS770_ERROR_DEVICE_NOT_OPEN;
    }
    if (result >= 0) return TS770_ERROR_NONE;
    switch (op) {
        case TransportOp::DriverVersion:
            return TS770_ERROR_USB_GETDRIVERVER_FAIL;
        case TransportOp::FwVersion:
            return TS770_ERROR_DEVICE_GETVERSION_FAIL;
        case TransportOp::MaxPacketSize:
            return TS770_ERROR_USB_GETIFINFO_FAIL;
        case TransportOp::BulkRead:
            return TS770_ERROR_USB_BULKRD_FAIL;
        case TransportOp::StartBulkReads:
            return TS770_ERROR_BULKRDINIT_FAIL;
        default:
            return TS770_ERROR_USB_VCMD_FAIL;
    }
}
