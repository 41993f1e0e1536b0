// TS770_ReadFiFo: the time-tagged read-out. Sizes one bulk read from the FIFO fill
// level and reads straight into the caller's buffer (no copy, no allocation).
//
// The caller's pointers are checked like every other output of the library: a null
// buffer or count is refused, and the Windows builds probe the buffer for the largest
// read (TTREADMAX records), since a streaming transfer may complete with that many
// bytes whatever the fill level said.

#include <cstdint>

#include "frame.h"
#include "registers.h"
#include "transport/transport_table.h"
#include "ts770lib.h"

namespace {

constexpr int kMaxReadBytes = TTREADMAX * 4;
static_assert(kMaxReadBytes == kFifoMaxReadBytes, "a read never exceeds the caller's buffer");
constexpr int kBulkEndpoint = 1;

}  // namespace

int TS770_ReadFiFo(int devidx, unsigned int* buffer, int* nactual) {
    if (!ValidDeviceIndex(devidx)) return TS770_ERROR_INVALID_ARGUMENT_1;
    ApiCall call(devidx, "TS770_ReadFiFo");
    if (int rc = call.CheckOutput(buffer, static_cast<size_t>(kMaxReadBytes), 2)) return rc;
    if (int rc = call.CheckOutput(nactual, sizeof(int), 3)) return rc;
    if (int rc = call.Enter()) return rc;
    DeviceRecord& rec = call.Record();
    if (rec.state.mode == MODE_HIST) return call.Fail(TS770_ERROR_INVALID_MODE);
    if (RegRead(devidx, reg::kFifoLevel, &rec.regs.fifoLevel, 4) != 0) {
        return call.Fail(TS770_ERROR_USB_VCMD_FAIL);
    }
    const int bytes = FifoReadBytes(rec.regs.fifoLevel);
    const int got = g_transport.UsbBulkRead(devidx, kBulkEndpoint, bytes, buffer);
    if (int rc = TransportResultToCode(TransportOp::BulkRead, got)) return call.Fail(rc);
    *nactual = got / 4;  // whole records only
    return TS770_ERROR_NONE;
}
