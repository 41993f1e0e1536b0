// The measuring thread's acquisition loop: flags, a free block, one read into it,
// the block committed; the end of the acquisition once the stream has drained after
// the acquisition time (stream_drain.h); and the ordered end on every path.
#include <cmath>

#include "control_host.h"
#include "model_records.h"
#include "stream_drain.h"
#include "ts770lib.h"
#include "tttr_engine_error.h"
#include "tttr_recorder.h"

namespace {

constexpr int kPollSleepMs = 10;  // between empty reads once the time is over
constexpr int kRatePassInterval = 20;

// The engine error of an instrument flag word; the first match wins.
int FlagError(int flags) {
    if (flags & FLAG_REF_LOST) return kTTTRRefLost;
    if (flags & FLAG_SYSERROR) return kTTTRSysError;
    if (flags & FLAG_SYNC_LOST) return kTTTRSyncLost;
    if (flags & FLAG_FIFOFULL) return kTTTRFifoOverrun;
    return kTTTROk;
}

void ReadRates(RecorderContext& c) {
    int sync = 0;
    int rates[8] = {};
    c.device.GetAllCountRates(&sync, rates);
    c.run.syncRate = sync;
    for (int i = 0; i < kModelInputChannels; ++i) c.run.channelRates[i] = rates[i];
}

// One pass of the loop; false ends it (the engine error tells why, 0: time over).
bool MeasurePass(RecorderContext& c, int pass, StreamDrain& drain) {
    TTTRRunState& run = c.run;
    int flags = 0;
    const int flagResult = c.device.GetFlags(&flags);
    if (flagResult != 0 && flagResult != TS770_ERROR_STATUS_FAIL) {
        RaiseEngineError(run, kTTTRFlagsFailed);
        return false;
    }
    if (int error = FlagError(flags)) {
        RaiseEngineError(run, error);
        return false;
    }
    uint32_t* block = c.ring.FreeBlock();
    if (block == nullptr) {
        RaiseEngineError(run, kTTTRQueueOverrun);
        return false;
    }
    int n = 0;
    // A count outside one block would be a broken transfer, never records.
    if (c.device.ReadFiFo(block, &n) != 0 || n < 0 || n > kTTTRBlockRecords) {
        RaiseEngineError(run, kTTTRTransferFailed);
        return false;
    }
    if (n > 0) {
        if (c.correlate) c.correlate(block, n);
        c.ring.Commit(n);
        run.recordCount += static_cast<uint64_t>(n);
        drain.Ended(n, false);
    } else {
        int timeOver = 0;
        if (c.device.CTCStatus(&timeOver) != 0) {
            RaiseEngineError(run, kTTTRFlagsFailed);
            return false;
        }
        if (drain.Ended(0, timeOver != 0)) return false;
        if (timeOver) c.sleep(RecorderThread::kMeasuring, kPollSleepMs);
    }
    // The start read the rates for pass 0 (BeginAcquisition).
    if (pass > 0 && pass % kRatePassInterval == 0) ReadRates(c);
    return true;
}

// Starts the acquisition; false with the engine error set when it cannot run.
bool BeginAcquisition(RecorderContext& c) {
    TTTRRunState& run = c.run;
    int channels = 0;
    if (c.device.GetNumOfInputChannels(&channels) != 0) {
        RaiseEngineError(run, kTTTRStartFailed);
        return false;
    }
    c.channels =
        channels < 0 ? 0 : (channels > kModelInputChannels ? kModelInputChannels : channels);
    if (int error = c.ring.Init(c.platform)) {
        RaiseEngineError(run, error);
        return false;
    }
    run.recordCount = 0;
    run.engineError = 0;
    c.platform.SetExecutionState(kKeepAwakeWhileMeasuring);
    if (c.device.StartMeas(run.acquisitionTime) != 0) {
        RaiseEngineError(run, kTTTRStartFailed);
        return false;
    }
    // The rates are there before the first records count: a display tick that sees
    // records never averages a rate not yet read.
    ReadRates(c);
    return true;
}

}  // namespace

void TTTRMeasureLoop(RecorderContext& c) {
    TTTRRunState& run = c.run;
    if (BeginAcquisition(c)) {
        StreamDrain drain(c.clock);
        for (int pass = 0; run.engineError == 0 && run.runState == kRunStateRunning; ++pass) {
            if (!MeasurePass(c, pass, drain)) break;
        }
    }
    // The end, on every path.
    double elapsed = 0;
    c.device.GetElapsedMeasTime(&elapsed);
    run.elapsedTime = std::isfinite(elapsed) && elapsed > 0 && elapsed < 2147483647.0
                          ? static_cast<int>(elapsed)
                          : 0;
    c.device.StopMeas();
    ReadRates(c);
    run.MarkLoopEnded();
    // The ring keeps its memory for the next run (TTTRRing::Init), not its blocks.
    c.ring.WaitWriterDone();
    c.ring.EndRun();
    c.platform.SetExecutionState(kExecutionContinuous);
}
