// Opening and closing a device: TS770_OpenDevice and TS770_CloseDevice.

#include <cstring>

#include "device_record.h"
#include "frame.h"
#include "measurement/histo_thread_stop.h"
#include "os.h"
#include "product_ids.h"
#include "registers.h"
#include "transport/transport_table.h"
#include "ts770lib.h"

namespace {

using product::kSerialBytes;
constexpr int kProductTextBytes = 32;
// The transport copies 8 or 12 serial characters; room for either and a zero.
constexpr int kTransportSerialBytes = 16;

// The serial the transport reported, cut to 7 characters and always terminated.
void CopySerial(char* out, const char* reported) {
    size_t n = 0;
    while (n < kSerialBytes - 1 && reported[n] != '\0') ++n;
    std::memcpy(out, reported, n);
    out[n] = '\0';
}

// Marks the record opened. A running histogramming thread (a re-open of an index that
// is measuring) keeps its acquisition lock, its thread state and the device state.
void MarkOpened(DeviceRecord& rec, int devidx, bool alreadyOpen) {
    if (rec.threadState.load() == kHistoThreadNone) {
        rec.acqLock.store(0);
        rec.threadState.store(kHistoThreadNone);
    }
    rec.deviceIndex = devidx;
    // The instrument now at this index may not be the one read before: its flash banks
    // are asked for again at the next record read.
    rec.state.flashBankBase[0] = 0;
    rec.state.flashBankBase[1] = 0;
    const int32_t state = rec.state.deviceState;
    const bool recordOpen = state != STATE_BLANK && state != STATE_CLOSED;
    if (!(alreadyOpen && recordOpen)) rec.state.deviceState = STATE_OPENED;
}

// Driver version check (slot 1), and whether the platform accepts that driver.
int CheckDriverVersion(int devidx) {
    int version = 0;
    if (g_transport.UsbGetDriverVersion(devidx, &version) < 0) {
        return TS770_ERROR_USB_GETDRIVERVER_FAIL;
    }
    if (!OsDriverVersionAccepted(version, g_transport.hostFlag)) {
        return TS770_ERROR_USB_DRIVERVER_MISMATCH;
    }
    return 0;
}

}  // namespace

extern "C" TS770_DECL int TS770_OpenDevice(int devidx, char* serial) {
    EnsureRecordsValid();
    if (!ValidDeviceIndex(devidx)) return TS770_ERROR_INVALID_ARGUMENT_1;
    ApiCall call(devidx, "TS770_OpenDevice");
    if (int rc = call.CheckOutput(serial, kSerialBytes, 2)) return rc;
    if (int rc = call.CheckGuards()) return rc;
    if (int rc = call.TakeApiLock()) return rc;
    OsPrepareTransport(&g_transport);
    serial[0] = '\0';
    char product[kProductTextBytes] = {};
    char reported[kTransportSerialBytes] = {};
    const int opened =
        g_transport.UsbOpenDevice(devidx, 0, product::kDriverName, product::kVendorId,
                                  product::kProductId, product, reported);
    CopySerial(serial, reported);
    if (int rc = TransportResultToCode(TransportOp::Open, opened)) return call.Fail(rc);
    if (int rc = CheckDriverVersion(devidx)) return call.Fail(rc);
    MarkOpened(call.Record(), devidx, opened == kUsbAlreadyOpen);
    return TS770_ERROR_NONE;
}

extern "C" TS770_DECL int TS770_CloseDevice(int devidx) {
    if (!ValidDeviceIndex(devidx)) return TS770_ERROR_INVALID_ARGUMENT_1;
    ApiCall call(devidx, "TS770_CloseDevice");
    if (int rc = call.TakeApiLock()) return rc;
    // A histogramming thread must not outlive the transport it reads from. Stopped only
    // once the lock is ours, so that a refused call leaves a running measurement alone;
    // a thread that does not stop keeps its transport open.
    if (StopHistoThread(devidx) != 0) return call.Fail(TS770_ERROR_THREADSTATE_FAIL);
    g_transport.UsbCloseDevice(devidx);
    DeviceRecord& rec = call.Record();
    rec.state.deviceState = STATE_CLOSED;
    rec.initialised = 0;
    return TS770_ERROR_NONE;
}
