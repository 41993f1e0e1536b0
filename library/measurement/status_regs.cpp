/*
 * Turns the instrument's status and error registers into FLAG_ bits for the histogramming thread
 * and for the start and stop polls. ReadStatusRegs reads the status word and, when it reports a
 * pending error, has ReadErrorRegs translate the error word, then merges the result into the
 * shared atomic thread flag word. ReadErrorRegs records the error text whenever FLAG_SYSERROR is
 * present. CaptureSysError latches the first hardware error through sysErrorCaptured.
 * PollMeasActive repeats the status read until the active bit matches, stopping early on a
 * hardware error.
 */
#include "status_regs.h"

#include <cstdio>

#include "atomic_word.h"
#include "device_record.h"
#include "frame.h"
#include "registers.h"
#include "ts770lib.h"

namespace {

void CaptureSysError(DeviceRecord& rec, const char* caller) {
    StateBlock& s = rec.state;
    if (s.sysErrorCaptured) return;  // the first hardware error since initialisation only
    s.sysErrorCaptured = 1;
    std::snprintf(s.sysErrorFunction, sizeof s.sysErrorFunction, "%s", caller);
    s.sysErrorStatus = rec.regs.status;
    s.sysErrorError = rec.regs.error;
    // The whole state block, with the error fields just filled in, is copied to the snapshot, so
    // the snapshot shows the state as it was at the first hardware error.
    rec.snapshot = s;
}

}  // namespace

int ReadErrorRegs(int devidx, const char* caller, uint32_t* flags) {
    DeviceRecord& rec = g_devices[devidx];
    if (RegRead(devidx, reg::kError, &rec.regs.error, 4) != 0) {
        return RecordError(devidx, TS770_ERROR_USB_VCMD_FAIL, nullptr, "ReadErrorRegs");
    }
    const uint32_t e = rec.regs.error;
    uint32_t add = 0;
    if (e & (1u << 1)) add |= FLAG_FIFOFULL;
    if (e & (1u << 3)) add |= FLAG_SYNC_LOST;
    if (e & (1u << 22)) add |= FLAG_REF_LOST;
    // SYS-ERROR is considered only when none of the three named causes is present; e.g. bits 0 and
    // 1 both set give FLAG_FIFOFULL alone.
    if (add == 0) {
        uint32_t hw = kHwErrorBits;
        if (rec.state.mode == MODE_T2 || rec.state.mode == MODE_T3) hw |= kHwErrorBitTimeTagged;
        if (e & hw) add |= FLAG_SYSERROR;
    }
    *flags |= add;
    // This tests *flags rather than `add`, so a FLAG_SYSERROR the caller already carried also
    // records the text and makes the capture.
    if (*flags & FLAG_SYSERROR) {
        RecordErrorText(devidx, "TS770_ERROR_STATUS_FAIL", caller);
        CaptureSysError(rec, caller);
    }
    return 0;
}

int ReadStatusRegs(int devidx) {
    DeviceRecord& rec = g_devices[devidx];
    constexpr const char* kName = "ReadStatusRegs";
    if (RegRead(devidx, reg::kStatus, &rec.regs.status, 4) != 0) {
        return RecordError(devidx, TS770_ERROR_USB_VCMD_FAIL, nullptr, kName);
    }
    const uint32_t status = rec.regs.status;
    if (status & kStatusErrorPendingBit) {
        rec.regs.error = 0;
        // Flags start from the current thread word, and fetch_or merges the result back, so bits
        // other threads set meanwhile are kept.
        uint32_t flags = rec.threadFlags.load();
        if (ReadErrorRegs(devidx, kName, &flags) != 0) {
            return RecordError(devidx, TS770_ERROR_USB_VCMD_FAIL, nullptr, kName);
        }
        rec.threadFlags.fetch_or(flags);
    }
    if (status & kStatusDroppedBits) rec.threadFlags.fetch_or(FLAG_CNTS_DROPPED);
    // The combined word is tested, so a FIFO-full seen on an earlier read raises the warning again
    // on every later call.
    if (rec.threadFlags.load() & (FLAG_FIFOFULL | FLAG_CNTS_DROPPED)) {
        AtomicOrWord(&rec.state.warnings, WARNING_COUNTS_DROPPED);
    }
    return 0;
}

int PollMeasActive(int devidx, int wanted) {
    DeviceRecord& rec = g_devices[devidx];
    // No pause between reads, so how long 1,000 reads take depends only on the transport.
    for (int i = 0; i < 1000; ++i) {
        if (RegRead(devidx, reg::kStatus, &rec.regs.status, 4) != 0) {
            return TS770_ERROR_USB_VCMD_FAIL;
        }
        const uint32_t status = rec.regs.status;
        if (status & kStatusErrorPendingBit) {
            // Starting from 0 means only this read's error bits decide, and the thread flag word
            // is left untouched. A pending error without FLAG_SYSERROR, such as FIFO full, does
            // not stop the poll.
            uint32_t flags = 0;
            if (ReadErrorRegs(devidx, "PollMeasActive", &flags) != 0) {
                return TS770_ERROR_USB_VCMD_FAIL;
            }
            if (flags & FLAG_SYSERROR) return TS770_ERROR_STATUS_FAIL;
        }
        // Both sides are compared as booleans, so any non-zero `wanted` waits for the active bit.
        if (((status & kStatusActiveBit) != 0) == (wanted != 0)) return 0;
    }
    return TS770_ERROR_MACTIVE_TIMEOUT;
}
