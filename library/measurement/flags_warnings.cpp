// The FLAG_ word, the warnings accumulator and the warning texts.

#include <cstring>

#include "atomic_word.h"
#include "device_record.h"
#include "frame.h"
#include "histo_thread.h"
#include "library_hooks.h"
#include "registers.h"
#include "status_regs.h"
#include "ts770lib.h"

namespace {

// Matches the 16,384 bytes documented for TS770_GetWarningsText. The loop refuses any text that
// would reach this size.
constexpr size_t kWarningsTextBytes = 16384;

struct WarningText {
    uint32_t bit;
    const char* text;
};

// In the order they are written (divider-too-small before time-span-too-small).
constexpr WarningText kWarningTexts[] = {
    {WARNING_SYNC_RATE_ZERO,
     "WARNING_SYNC_RATE_ZERO: \nThere is/was no signal at the sync input.  \n\n\n"},
    {WARNING_SYNC_RATE_VERY_LOW,
     "WARNING_SYNC_RATE_VERY_LOW: \nThe detected pulse rate at the sync input is very low \n"
     "and possibly cannot be determined accurately. \n\n\n"},
    {WARNING_SYNC_RATE_TOO_HIGH,
     "WARNING_SYNC_RATE_TOO_HIGH: \nThe pulse rate at the sync input is/was too high. \n"
     "If your sync source is periodic you can try \nsetting a larger sync divider. \n\n\n"},
    {WARNING_INPT_RATE_ZERO,
     "WARNING_INPT_RATE_ZERO: \nThere is/was no signal at any of the input channels.  \n\n\n"},
    {WARNING_INPT_RATE_TOO_HIGH,
     "WARNING_INPT_RATE_TOO_HIGH: \nThe pulse rate at the input channels \nis/was too high.  "
     "\n\n\n"},
    {WARNING_INPT_RATE_RATIO,
     "WARNING_INPT_RATE_RATIO: \nThe pulse rate ratio R(ch)/R(sync) is/was over 5% \n"
     "for at least one input channel. \nThis may cause pile-up and deadtime artefacts.  \n\n\n"},
    {WARNING_DIVIDER_GREATER_ONE,
     "WARNING_DIVIDER_GREATER_ONE: \nThe sync divider is/was >1 and probably wrong for the "
     "chosen measurement mode. \nIn histogramming and T3 mode it may cause unnecessary "
     "jitter. In T2 mode it is wrong when the Sync input is used for a detector.  \n\n\n"},
    {WARNING_DIVIDER_TOO_SMALL,
     "WARNING_DIVIDER_TOO_SMALL: \nThe sync divider is too small for the \ncurrent sync "
     "rate.  \n\n\n"},
    {WARNING_TIME_SPAN_TOO_SMALL,
     "WARNING_TIME_SPAN_TOO_SMALL: \nThe sync period is/was longer than the measurable time \n"
     "span at the current resolution. Events falling outside \nthis span will not be "
     "recorded.  \n\n\n"},
    {WARNING_OFFSET_UNNECESSARY,
     "WARNING_OFFSET_UNNECESSARY: \nAn offset >0 is/was unnecessary at the current sync \n"
     "rate and resolution. Events will be dropped.  \n\n\n"},
    {WARNING_COUNTS_DROPPED,
     "WARNING_COUNTS_DROPPED: \nCounts have been dropped on at least one input channel, \n"
     "most likely due to very high input rates.  \n\n\n"},
    {WARNING_USB20_SPEED_ONLY,
     "WARNING_USB20_SPEED_ONLY: \nThe Tessarin 770 is designed for USB-3 superspeed "
     "(5Gbits/s) \nbut it is currently connected only at USB-2 speed (480Mbits/s).\n"
     "This will result in severely limited throughput.  \n\n\n"},
};

// The flags of a device without a running thread, read from its registers.
int FlagsFromRegisters(ApiCall& call, uint32_t* word) {
    const int devidx = call.DeviceIndex();
    DeviceRecord& rec = call.Record();
    // Register reads need the acquisition lock, which stays held until the ApiCall ends.
    if (int rc = call.TakeAcqLock()) return rc;
    *word = 0;
    // The status word is kept in rec.regs.status, so the record holds the last value read.
    if (int rc = RegRead(devidx, reg::kStatus, &rec.regs.status, 4)) return call.Fail(rc);
    const uint32_t status = rec.regs.status;
    // Only a pending error makes reading the error registers worthwhile. rec.regs.error is zeroed
    // first, so no earlier value survives.
    if (status & kStatusErrorPendingBit) {
        rec.regs.error = 0;
        // Any failure of ReadErrorRegs is reported as TS770_ERROR_USB_VCMD_FAIL.
        if (ReadErrorRegs(devidx, "TS770_GetFlags", word) != 0) {
            return call.Fail(TS770_ERROR_USB_VCMD_FAIL);
        }
    }
    if (status & kStatusDroppedBits) *word |= FLAG_CNTS_DROPPED;
    // FLAG_OVERFLOW is reported only in MODE_HIST, and only while the overflow-stop mark is
    // non-zero.
    if (rec.state.mode == MODE_HIST && rec.overflowStopMark.load() != 0) *word |= FLAG_OVERFLOW;
    // A failure that ended the last thread stays visible until the next start.
    const int result = rec.threadResult.load();
    if (result == kThreadResultLock) *word |= FLAG_SOFTERROR;
    if (result == kThreadResultStatus || result == kThreadResultTransfer) *word |= FLAG_SYSERROR;
    // The warning is added by atomic OR, so TS770_GetWarnings' exchange, which takes no API lock,
    // cannot lose it.
    if (*word & FLAG_CNTS_DROPPED) AtomicOrWord(&rec.state.warnings, WARNING_COUNTS_DROPPED);
    return 0;
}

}  // namespace

int TS770_GetFlags(int devidx, int* flags) {
    if (!ValidDeviceIndex(devidx)) return TS770_ERROR_INVALID_ARGUMENT_1;
    ApiCall call(devidx, "TS770_GetFlags");
    if (int rc = call.CheckOutput(flags, sizeof(int), 2)) return rc;
    if (int rc = call.Enter()) return rc;
    DeviceRecord& rec = call.Record();
    // With a thread state other than kHistoThreadNone, the flags come from rec.threadFlags instead
    // of the registers. Outside MODE_HIST that state fails the call.
    if (rec.threadState.load() != kHistoThreadNone) {
        if (rec.state.mode != MODE_HIST) return call.Fail(TS770_ERROR_THREADSTATE_FAIL);
        *flags = static_cast<int>(rec.threadFlags.load());
        LibrarySleepMs(10);  // paces a caller that polls in a loop
        return TS770_ERROR_NONE;
    }
    uint32_t word = 0;
    const int rc = FlagsFromRegisters(call, &word);
    *flags = static_cast<int>(word);
    return rc;
}

int TS770_GetWarnings(int devidx, int* warnings) {
    if (!ValidDeviceIndex(devidx)) return TS770_ERROR_INVALID_ARGUMENT_1;
    ApiCall call(devidx, "TS770_GetWarnings");
    if (int rc = call.CheckOutput(warnings, sizeof(int), 2)) return rc;
    // The guard, open and initialised checks run without the API lock, so warnings can be fetched
    // while another call holds it.
    if (int rc = call.CheckGuards()) return rc;
    if (int rc = call.CheckOpen()) return rc;
    if (int rc = call.CheckInitialised()) return rc;
    // No API lock: collected and cleared in one exchange; every addition is an atomic OR.
    *warnings = static_cast<int>(AtomicExchangeWord(&call.Record().state.warnings, 0));
    return TS770_ERROR_NONE;
}

int TS770_GetWarningsText(int devidx, char* text, int warnings) {
    // The device index only decides whether a failure is recorded; no device state is
    // looked at.
    const char* kName = "TS770_GetWarningsText";
    // RecordError records nothing for a device index above 7, so an invalid index still gets its
    // text and success.
    if (int rc = CheckOutputPointer(text, kWarningsTextBytes, 2)) {
        return RecordError(devidx, rc, nullptr, kName);
    }
    // Only a non-negative word is accepted; a negative one fails as argument 3 before text is
    // touched.
    if (warnings < 0) return RecordError(devidx, TS770_ERROR_INVALID_ARGUMENT_3, nullptr, kName);
    size_t length = 0;
    bool first = true;
    for (const WarningText& w : kWarningTexts) {
        // Bits without an entry in kWarningTexts are skipped. For example, 0x0008 alone writes
        // nothing.
        if ((static_cast<uint32_t>(warnings) & w.bit) == 0) continue;
        if (first) {
            text[0] = '\0';  // written from the start: old content is never appended to
            first = false;
        }
        const size_t add = std::strlen(w.text);
        // The >= keeps one byte for the terminator: a total of 16,383 characters fits, 16,384 does
        // not. On failure the text still ends terminated after the previous entry.
        if (length + add >= kWarningsTextBytes) {
            return RecordError(devidx, TS770_ERROR_INVALID_MEMORY, nullptr, kName);
        }
        // Copying add + 1 bytes carries the terminator along, so text is terminated after every
        // entry.
        std::memcpy(text + length, w.text, add + 1);
        length += add;
    }
    return TS770_ERROR_NONE;
}
