// Setters of the measurement: stop on overflow, binning, histogram offset, histogram
// length, measurement control and the trigger output. Stop on overflow, length and
// control touch no register; they change the record under the acquisition lock only.

#include <cstdint>

#include "device_record.h"
#include "setter_common.h"
#include "ts770lib.h"

using namespace setter;

// stopcount is unsigned, so only STOPCNTMIN bounds it, and the call is refused in T2 and T3.
// Nothing is sent to the device. The histogramming thread reads stopOnOverflow and stopCount from
// the record in each round, under the acquisition lock. Holding that lock here means no round can
// see the flag from one call and the count from another.
int TS770_SetStopOverflow(int devidx, int stop_ovfl, unsigned int stopcount) {
    if (!ValidDeviceIndex(devidx)) return TS770_ERROR_INVALID_ARGUMENT_1;
    ApiCall call(devidx, "TS770_SetStopOverflow");
    if (stop_ovfl < 0 || stop_ovfl > 1) return call.Fail(TS770_ERROR_INVALID_ARGUMENT_2);
    if (stopcount < STOPCNTMIN) return call.Fail(TS770_ERROR_INVALID_ARGUMENT_3);
    if (int rc = call.Enter()) return rc;
    StateBlock& s = call.Record().state;
    if (s.mode == MODE_T2 || s.mode == MODE_T3) return call.Fail(TS770_ERROR_INVALID_MODE);
    if (int rc = call.TakeAcqLock()) return rc;
    s.stopOnOverflow = stop_ovfl;
    s.stopCount = stopcount;
    return TS770_ERROR_NONE;
}

// The upper bound binSteps comes from the record, so it is checked after Enter; only T2 is
// refused. After a successful send the state keeps the unmasked value, which TS770_GetResolution
// uses as a power of two.
int TS770_SetBinning(int devidx, int binning) {
    if (!ValidDeviceIndex(devidx)) return TS770_ERROR_INVALID_ARGUMENT_1;
    ApiCall call(devidx, "TS770_SetBinning");
    if (binning < 0) return call.Fail(TS770_ERROR_INVALID_ARGUMENT_2);
    if (int rc = call.Enter()) return rc;
    DeviceRecord& rec = call.Record();
    if (rec.state.mode == MODE_T2) return call.Fail(TS770_ERROR_INVALID_MODE);
    if (binning >= rec.state.binSteps) return call.Fail(TS770_ERROR_INVALID_ARGUMENT_2);
    if (int rc = call.TakeAcqLock()) return rc;
    rec.regs.binning = static_cast<uint32_t>(binning) & 0x3Fu;
    if (int rc = Send(call, reg::kBinning, &rec.regs.binning, 4)) return rc;
    rec.state.binning = binning;
    return TS770_ERROR_NONE;
}

int TS770_SetOffset(int devidx, int offset) {
    if (!ValidDeviceIndex(devidx)) return TS770_ERROR_INVALID_ARGUMENT_1;
    ApiCall call(devidx, "TS770_SetOffset");
    if (offset < OFFSETMIN || offset > OFFSETMAX) return call.Fail(TS770_ERROR_INVALID_ARGUMENT_2);
    if (int rc = call.Enter()) return rc;
    DeviceRecord& rec = call.Record();
    if (rec.state.mode == MODE_T2) return call.Fail(TS770_ERROR_INVALID_MODE);
    // Written as !(resPs > 0) so that a zero, negative or NaN base resolution is refused. Example:
    // baseResolutionFs 5000 gives resPs 5, and offset 100 then gives code 100 x 1000 / 5 = 20000.
    const double resPs = rec.state.baseResolutionFs / 1000.0;
    if (!(resPs > 0)) return call.Fail(TS770_ERROR_INVALID_RDATA);
    const double code = static_cast<double>(offset) * 1000.0 / resPs;
    // A code that does not fit the 32-bit register is refused rather than cut to its
    // low bits, which would set a quite different offset.
    if (code >= 4294967296.0) return call.Fail(TS770_ERROR_INVALID_ARGUMENT_2);
    if (int rc = call.TakeAcqLock()) return rc;
    // The cast through int64_t drops the fraction toward zero. offsetNs is stored only after the
    // send succeeds.
    rec.regs.offset = static_cast<uint32_t>(static_cast<int64_t>(code));
    if (int rc = Send(call, reg::kOffset, &rec.regs.offset, 4)) return rc;
    rec.state.offsetNs = offset;
    return TS770_ERROR_NONE;
}

int TS770_SetHistoLen(int devidx, int lencode, int* actuallen) {
    if (!ValidDeviceIndex(devidx)) return TS770_ERROR_INVALID_ARGUMENT_1;
    ApiCall call(devidx, "TS770_SetHistoLen");
    if (lencode < MINLENCODE || lencode > MAXLENCODE) {
        return call.Fail(TS770_ERROR_INVALID_ARGUMENT_2);
    }
    if (int rc = call.CheckOutput(actuallen, sizeof(int), 3)) return rc;
    if (int rc = call.Enter()) return rc;
    StateBlock& s = call.Record().state;
    if (s.mode != MODE_HIST) return call.Fail(TS770_ERROR_INVALID_MODE);
    if (int rc = call.TakeAcqLock()) return rc;
    // No register is written. The length is 1024 shifted left by lencode, so lencode 6 gives
    // 65536. The histogram read-out clamps this length to MAXHISTLEN.
    s.histLen = 1024 << lencode;
    *actuallen = s.histLen;
    return TS770_ERROR_NONE;
}

int TS770_SetMeasControl(int devidx, int control, int startedge, int stopedge) {
    if (!ValidDeviceIndex(devidx)) return TS770_ERROR_INVALID_ARGUMENT_1;
    ApiCall call(devidx, "TS770_SetMeasControl");
    // Casting to unsigned turns a negative value into a large one, so a single comparison rejects
    // both ends. The values reach the instrument only at the next start. There the control byte
    // takes (control + 1) & 7 and places the edges in bits 6 and 7: control 2 with both edges 1
    // gives 3 | 0x40 | 0x80 = 0xC3.
    if (static_cast<unsigned>(control) > 6u) return call.Fail(TS770_ERROR_INVALID_ARGUMENT_2);
    if (static_cast<unsigned>(startedge) > 1u) return call.Fail(TS770_ERROR_INVALID_ARGUMENT_3);
    if (static_cast<unsigned>(stopedge) > 1u) return call.Fail(TS770_ERROR_INVALID_ARGUMENT_4);
    if (int rc = call.Enter()) return rc;
    if (int rc = call.TakeAcqLock()) return rc;
    StateBlock& s = call.Record().state;
    s.measControl = static_cast<uint8_t>(control);
    s.startEdge = startedge;
    s.stopEdge = stopedge;
    return TS770_ERROR_NONE;
}

int TS770_SetTriggerOutput(int devidx, int period) {
    if (!ValidDeviceIndex(devidx)) return TS770_ERROR_INVALID_ARGUMENT_1;
    ApiCall call(devidx, "TS770_SetTriggerOutput");
    if (period < TRIGOUTMIN || period > TRIGOUTMAX)
        return call.Fail(TS770_ERROR_INVALID_ARGUMENT_2);
    if (int rc = call.Enter()) return rc;
    if (int rc = call.TakeAcqLock()) return rc;
    DeviceRecord& rec = call.Record();
    // TriggerOutputWord builds the new word from the current shadow word and the period. The
    // period is kept in the state only after a successful send.
    rec.regs.triggerOutput = TriggerOutputWord(rec.regs.triggerOutput, period);
    if (int rc = Send(call, reg::kTriggerOutput, &rec.regs.triggerOutput, 4)) return rc;
    rec.state.trigOutPeriod = period;
    return TS770_ERROR_NONE;
}
