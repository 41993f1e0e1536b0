#pragma once
// A device function built on the frame exactly as the library's setters are: two
// arguments, all eight check steps, one mailbox command, the setting kept after the
// acknowledgement. Lets the frame be tested before and apart from the real functions.

#include "frame.h"
#include "registers.h"
#include "ts770lib.h"

inline int SampleSetter(int devidx, int div, int* previous) {
    if (!ValidDeviceIndex(devidx)) return TS770_ERROR_INVALID_ARGUMENT_1;
    ApiCall call(devidx, "SampleSetter");
    if (div < SYNCDIVMIN || div > SYNCDIVMAX) return call.Fail(TS770_ERROR_INVALID_ARGUMENT_2);
    if (int rc = call.CheckOutput(previous, sizeof(int), 3)) return rc;
    if (int rc = call.Enter()) return rc;
    DeviceRecord& rec = call.Record();
    if (rec.state.mode != MODE_HIST) return call.Fail(TS770_ERROR_INVALID_MODE);
    if (int rc = call.TakeAcqLock()) return rc;
    rec.regs.syncDiv = static_cast<uint32_t>(div);
    if (int rc = MbCommand(devidx, reg::kSyncDiv, &rec.regs.syncDiv, 4, 15, 50)) {
        return call.Fail(rc);
    }
    *previous = rec.state.syncDivider;
    rec.state.syncDivider = div;
    return TS770_ERROR_NONE;
}
