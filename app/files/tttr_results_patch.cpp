// The results of a recording written into its header after the run: each result tag
// again at the head the header writer remembered, then the run-start mark cleared.
#include <cstdio>

#include "file_pos.h"
#include "file_tag_writer.h"
#include "measurement_files.h"
#include "tttr_header_mark.h"

namespace {

class ResultPatch {
  public:
    explicit ResultPatch(std::FILE* file) : m_file(file) {}

    // One tag again at its head; the patch goes on with the next tag either way.
    void Tag(int64_t position, int row, double value, int32_t index = -1) {
        if (m_file == nullptr || position <= 0 || !FileSeek64(m_file, position)) {
            m_status = TTTRPatchStatus::SeekFailed;
            return;
        }
        FileTagWriter writer(m_file);
        // Flushed here: a write the disk refuses shows as this tag's failure, not as
        // the next tag's seek.
        if (!writer.Value(row, value, index) || std::fflush(m_file) != 0) {
            m_status = TTTRPatchStatus::WriteFailed;
        }
    }

    void ClearRunStartMark(int64_t headerLength) {
        if (m_file == nullptr || !WriteRunStartMark(m_file, headerLength, 0) ||
            std::fflush(m_file) != 0) {
            m_status = TTTRPatchStatus::WriteFailed;
        }
    }

    TTTRPatchStatus status() const { return m_status; }

  private:
    std::FILE* m_file;
    TTTRPatchStatus m_status = TTTRPatchStatus::Ok;
};

}  // namespace

bool WriteRunStartMark(std::FILE* file, int64_t headerLength, uint32_t mark) {
    // The lower half of the value field, little-endian: bytes P-8 to P-5.
    const unsigned char bytes[4] = {
        static_cast<unsigned char>(mark), static_cast<unsigned char>(mark >> 8),
        static_cast<unsigned char>(mark >> 16), static_cast<unsigned char>(mark >> 24)};
    return headerLength >= 48 && FileSeek64(file, headerLength - 8) &&
           std::fwrite(bytes, 1, 4, file) == 4 && FileSeek64(file, headerLength);
}

TTTRPatchStatus PatchTTTRResults(std::FILE* file, const TTTRTagPositions& at,
                                 const TTTRResults& results) {
    ResultPatch patch(file);
    const double meanSync = results.meanSyncRate;
    if (results.mode == kMeasModeT3) {
        // One sync period; no sync pulse measured gives 0, never an infinite period.
        patch.Tag(at.globalResolution, TAGROW_MeasDesc_GlobalResolution,
                  meanSync > 0 ? 1.0 / meanSync : 0.0);
    }
    patch.Tag(at.syncRate, TAGROW_TTResult_SyncRate, meanSync);
    for (int i = 0; i < kModelInputChannels; ++i) {
        // A channel the header has no rate tag for has no remembered position.
        if (at.inputRate[i] > 0) {
            patch.Tag(at.inputRate[i], TAGROW_TTResult_InputRate, results.meanChannelRates[i], i);
        }
    }
    patch.Tag(at.stopAfter, TAGROW_TTResult_StopAfter, results.elapsedTime);
    patch.Tag(at.stopReason, TAGROW_TTResult_StopReason, results.stopReason);
    patch.Tag(at.numberOfRecords, TAGROW_TTResult_NumberOfRecords,
              static_cast<double>(results.recordCount));
    patch.Tag(at.warningFlags, TAGROW_TTResult_MDescWarningFlags, results.warningFlags);
    patch.ClearRunStartMark(at.headerLength);
    return patch.status();
}
