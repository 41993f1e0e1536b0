// The measuring thread: markers, the acquisition loop, then the run's results into
// the header (each result tag written again in its place), the header checksum and
// the file closed and put in place.
#include <cmath>
#include <cstdio>

#include "file_pos.h"
#include "file_tag_writer.h"
#include "header_checksum.h"
#include "recording_file.h"
#include "tag_dictionary.h"
#include "tttr_engine_error.h"
#include "tttr_recorder.h"

namespace {

// Writes one result tag again at its remembered head; a failed seek sets engine
// error 4, a failed write 5, and the patch goes on with the next tag either way.
void PatchTag(TTTRRunState& run, int64_t position, int row, double value, int32_t index = -1) {
    std::FILE* file = run.dataFile;
    if (file == nullptr || position <= 0 || !FileSeek64(file, position)) {
        run.engineError = kTTTRSeekFailed;
        return;
    }
    FileTagWriter writer(file);
    // Flushed here: a write the disk refuses shows as this tag's failure, not as the
    // next tag's seek.
    if (!writer.Value(row, value, index) || std::fflush(file) != 0) {
        run.engineError = kTTTRWriteFailed;
    }
}

void PatchHeader(RecorderContext& c) {
    TTTRRunState& run = c.run;
    const TTTRTagPositions& at = run.tagPositions;
    const double meanSync = run.meanSyncRate.load();
    if (run.mode == kMeasModeT3) {
        // One sync period; no sync pulse measured gives 0, never an infinite period.
        PatchTag(run, at.globalResolution, TAGROW_MeasDesc_GlobalResolution,
                 meanSync > 0 ? 1.0 / meanSync : 0.0);
    }
    PatchTag(run, at.syncRate, TAGROW_TTResult_SyncRate, meanSync);
    for (int i = 0; i < kModelInputChannels; ++i) {
        // A channel the header has no rate tag for has no remembered position.
        if (at.inputRate[i] > 0) {
            PatchTag(run, at.inputRate[i], TAGROW_TTResult_InputRate,
                     run.meanChannelRates[i].load(), i);
        }
    }
    PatchTag(run, at.stopAfter, TAGROW_TTResult_StopAfter, run.elapsedTime.load());
    PatchTag(run, at.stopReason, TAGROW_TTResult_StopReason, run.stopReason.load());
    PatchTag(run, at.numberOfRecords, TAGROW_TTResult_NumberOfRecords,
             static_cast<double>(run.recordCount.load()));
    PatchTag(run, at.warningFlags, TAGROW_TTResult_MDescWarningFlags, run.warningFlags.load());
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

    PatchHeader(c);
    const bool summed = run.dataFile != nullptr &&
                        WriteFileChecksum(run.dataFile, run.tagPositions.headerLength) == 1;
    if (!summed) run.engineError = kTTTRWriteFailed;
    const bool placed = CommitRecordingFile(run);
    if (!placed && run.engineError == 0) run.engineError = kTTTRWriteFailed;
    run.dataFileTemporaryPath.clear();
    return summed ? 0 : -5;
}
