// The measuring thread: markers, the acquisition loop, then the run's results into
// the header (each result tag written again in its place), the header checksum and
// the file closed and put in place.
#include <cmath>
#include <cstdio>

#include "header_checksum.h"
#include "measurement_files.h"
#include "recording_file.h"
#include "tttr_engine_error.h"
#include "tttr_recorder.h"

namespace {

// The run's results into the header; a failed seek sets engine error 4, a failed write
// 5 (the last failure stands).
void PatchHeader(TTTRRunState& run) {
    TTTRResults results;
    results.mode = run.mode;
    results.meanSyncRate = run.meanSyncRate.load();
    for (int i = 0; i < kModelInputChannels; ++i)
        results.meanChannelRates[i] = run.meanChannelRates[i].load();
    results.elapsedTime = run.elapsedTime.load();
    results.stopReason = run.stopReason.load();
    results.recordCount = run.recordCount.load();
    results.warningFlags = run.warningFlags.load();
    switch (PatchTTTRResults(run.dataFile, run.tagPositions, results)) {
        case TTTRPatchStatus::Ok:
            break;
        case TTTRPatchStatus::SeekFailed:
            run.engineError = kTTTRSeekFailed;
            break;
        case TTTRPatchStatus::WriteFailed:
            run.engineError = kTTTRWriteFailed;
            break;
    }
}

int TruncatedRate(double rate) {
    if (!(rate > 0)) return 0;
    return rate >= 2147483647.0 ? 2147483647 : static_cast<int>(rate);
}

}  // namespace

int TTTRMeasureThread(RecorderContext& c) {
    TTTRRunState& run = c.run;
    c.platform.RaiseThreadPriority(RecorderThread::kMeasuring);
    for (auto& rate : run.channelRates) rate = 0;
    c.device.SetMarkerEdges(run.markerEdges[0], run.markerEdges[1], run.markerEdges[2],
                            run.markerEdges[3]);
    c.device.SetMarkerEnable(run.markerEnables[0], run.markerEnables[1], run.markerEnables[2],
                             run.markerEnables[3]);
    c.device.SetMarkerHoldoffTime(run.markerHoldoff);
    TTTRMeasureLoop(c);

    if (run.elapsedTime > run.acquisitionTime) run.elapsedTime = run.acquisitionTime;
    // The writing thread has ended: its error is in, and no request changes the
    // stop reason after the loop's end.
    if (int error = run.engineError.load()) run.stopReason = TTTRStopReasonFor(error);
    run.syncRate = TruncatedRate(run.meanSyncRate.load());
    for (int i = 0; i < kModelInputChannels; ++i) {
        run.channelRates[i] = TruncatedRate(run.meanChannelRates[i].load());
    }
    run.resultRecordCount = static_cast<int64_t>(run.recordCount.load());

    PatchHeader(run);
    const bool summed = run.dataFile != nullptr &&
                        WriteFileChecksum(run.dataFile, run.tagPositions.headerLength) == 1;
    if (!summed) run.engineError = kTTTRWriteFailed;
    const bool placed = CommitRecordingFile(run);
    if (!placed && run.engineError == 0) run.engineError = kTTTRWriteFailed;
    run.dataFileTemporaryPath.clear();
    return summed ? 0 : -5;
}
