// Setters of the sync input: divider, trigger mode, edge trigger, CFD, offset, enable,
// dead time.

#include "device_record.h"
#include "setter_common.h"
#include "ts770lib.h"

using namespace setter;

// Every setter here follows the same order. The device index is checked first without recording
// anything. Argument ranges are then recorded under the call's name, followed by Enter, the state
// checks, the acquisition lock and the mailbox command. Kept state changes only after the
// acknowledgement.
int TS770_SetSyncDiv(int devidx, int div) {
    if (!ValidDeviceIndex(devidx)) return TS770_ERROR_INVALID_ARGUMENT_1;
    ApiCall call(devidx, "TS770_SetSyncDiv");
    if (div < SYNCDIVMIN || div > SYNCDIVMAX) return call.Fail(TS770_ERROR_INVALID_ARGUMENT_2);
    if (int rc = call.Enter()) return rc;
    const uint32_t code = SyncDivCode(div);
    // Only 1, 2, 4 and 8 map to a code; any other value the range admits, e.g. 3, gives code 0 and
    // is refused as argument 2.
    if (code == 0) return call.Fail(TS770_ERROR_INVALID_ARGUMENT_2);
    if (int rc = call.TakeAcqLock()) return rc;
    DeviceRecord& rec = call.Record();
    rec.regs.syncDiv = code;
    if (int rc = Send(call, reg::kSyncDiv, &rec.regs.syncDiv, 4)) return rc;
    // ComputeWarnings reads this as the divider D.
    rec.state.syncDivider = div;
    return TS770_ERROR_NONE;
}

int TS770_SetSyncTrgMode(int devidx, int mode) {
    if (!ValidDeviceIndex(devidx)) return TS770_ERROR_INVALID_ARGUMENT_1;
    ApiCall call(devidx, "TS770_SetSyncTrgMode");
    if (mode < TRGMODE_ETR || mode > TRGMODE_CFD) return call.Fail(TS770_ERROR_INVALID_ARGUMENT_2);
    if (int rc = call.Enter()) return rc;
    if (int rc = call.TakeAcqLock()) return rc;
    DeviceRecord& rec = call.Record();
    // Selector 0 addresses the sync input, and the mode goes into the upper 16 bits.
    rec.regs.trigMode = SelectorWord(0, static_cast<uint32_t>(mode));
    if (int rc = Send(call, reg::kTrigMode, &rec.regs.trigMode, 4)) return rc;
    // The kept mode decides which of the edge and CFD setters below are accepted.
    rec.state.syncTrgMode = mode;
    return TS770_ERROR_NONE;
}

int TS770_SetSyncEdgeTrg(int devidx, int level, int edge) {
    if (!ValidDeviceIndex(devidx)) return TS770_ERROR_INVALID_ARGUMENT_1;
    ApiCall call(devidx, "TS770_SetSyncEdgeTrg");
    if (level < TRGLVLMIN || level > TRGLVLMAX) return call.Fail(TS770_ERROR_INVALID_ARGUMENT_2);
    if (edge < EDGE_FALLING || edge > EDGE_RISING) return call.Fail(TS770_ERROR_INVALID_ARGUMENT_3);
    if (int rc = call.Enter()) return rc;
    // The edge setter is refused unless edge mode was set first, so callers must set the trigger
    // mode before the levels.
    if (call.Record().state.syncTrgMode != TRGMODE_ETR) {
        return call.Fail(TS770_ERROR_WRONG_TRGMODE);
    }
    if (int rc = call.TakeAcqLock()) return rc;
    // The level goes to regs.trigLevel and the edge to regs.trigEdge, both with selector 0.
    return SendLevelThen(call, 0, level, reg::kTrigEdge, static_cast<uint32_t>(edge));
}

int TS770_SetSyncCFD(int devidx, int level, int zerocross) {
    if (!ValidDeviceIndex(devidx)) return TS770_ERROR_INVALID_ARGUMENT_1;
    ApiCall call(devidx, "TS770_SetSyncCFD");
    if (level < CFDLVLMIN || level > CFDLVLMAX) return call.Fail(TS770_ERROR_INVALID_ARGUMENT_2);
    if (zerocross < CFDZCMIN || zerocross > CFDZCMAX) {
        return call.Fail(TS770_ERROR_INVALID_ARGUMENT_3);
    }
    if (int rc = call.Enter()) return rc;
    if (call.Record().state.syncTrgMode != TRGMODE_CFD) {
        return call.Fail(TS770_ERROR_WRONG_TRGMODE);
    }
    if (int rc = call.TakeAcqLock()) return rc;
    // The same two-step tail, with the zero-cross value going into regs.cfdZeroCross.
    return SendLevelThen(call, 0, level, reg::kCfdZeroCross, static_cast<uint32_t>(zerocross));
}

int TS770_SetSyncChannelOffset(int devidx, int offset) {
    if (!ValidDeviceIndex(devidx)) return TS770_ERROR_INVALID_ARGUMENT_1;
    ApiCall call(devidx, "TS770_SetSyncChannelOffset");
    if (offset < CHANOFFSMIN || offset > CHANOFFSMAX) {
        return call.Fail(TS770_ERROR_INVALID_ARGUMENT_2);
    }
    if (int rc = call.Enter()) return rc;
    int32_t code = 0;
    // The conversion truncates toward zero. E.g. baseResolutionFs 25000 gives 25 ps, so an offset
    // of 1010 becomes code 40. A code outside the signed 16-bit range is refused as argument 2
    // before the lock is taken.
    if (int rc = PsToCode(call, offset, kSigned16, 2, &code)) return rc;
    if (int rc = call.TakeAcqLock()) return rc;
    uint8_t* word = call.Record().regs.chanOffset;
    ChannelOffsetWord(word, 0, code);
    return Send(call, reg::kChanOffset, word, 8);
}

int TS770_SetSyncChannelEnable(int devidx, int enable) {
    if (!ValidDeviceIndex(devidx)) return TS770_ERROR_INVALID_ARGUMENT_1;
    ApiCall call(devidx, "TS770_SetSyncChannelEnable");
    if (enable < 0 || enable > 1) return call.Fail(TS770_ERROR_INVALID_ARGUMENT_2);
    if (int rc = call.Enter()) return rc;
    // Accepted only in T2 mode; the check comes after Enter, so it sees the initialised state.
    if (call.Record().state.mode != MODE_T2) return call.Fail(TS770_ERROR_INVALID_MODE);
    if (int rc = call.TakeAcqLock()) return rc;
    uint32_t& word = call.Record().regs.channelEnable;
    // The whole word is overwritten: enable lands in bit 8 and every other bit is zero.
    word = static_cast<uint32_t>(enable) << 8;
    return Send(call, reg::kChannelEnable, &word, 4);
}

int TS770_SetSyncDeadTime(int devidx, int on, int deadtime) {
    if (!ValidDeviceIndex(devidx)) return TS770_ERROR_INVALID_ARGUMENT_1;
    ApiCall call(devidx, "TS770_SetSyncDeadTime");
    if (on < 0 || on > 1) return call.Fail(TS770_ERROR_INVALID_ARGUMENT_2);
    if (deadtime < EXTDEADMIN || deadtime > EXTDEADMAX) {
        return call.Fail(TS770_ERROR_INVALID_ARGUMENT_3);
    }
    if (int rc = call.Enter()) return rc;
    // Argument number 3 makes an oversized code report against `deadtime`. When `on` is 0 the code
    // sent is 0, but `deadtime` has still been range-checked.
    return SendDeadTime(call, 0, on, deadtime, 3);
}
