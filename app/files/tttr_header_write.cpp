// The header of a time-tagged file, written before a recording starts. Its result
// tags carry placeholders; their positions are remembered for the result patch
// (tttr_results_patch.cpp), which writes the real values in place after the run. Until
// then the header carries the run-start mark.
#include <cmath>
#include <cstdio>
#include <string>

#include "file_header_texts.h"
#include "file_pos.h"
#include "file_tag_writer.h"
#include "hardware_tags.h"
#include "histogram.h"
#include "measurement_files.h"
#include "tttr_header_mark.h"

namespace {

// Modes other than T2 and T3 give record type 0.
uint32_t RecordTypeOf(int mode) {
    if (mode == kMeasModeT2) return kRecTypeGenericT2;
    if (mode == kMeasModeT3) return kRecTypeGenericT3;
    return 0;
}

const char* CommentOf(int mode) {
    if (mode == kMeasModeT2) return "T2 Mode";
    if (mode == kMeasModeT3) return "T3 Mode";
    return "";
}

// T2: the base resolution; T3: one sync period of the rate known now (0 while the
// rate is unknown, rather than an infinite period); 0 in other modes.
double GlobalResolution(const CHistogram& m) {
    // The base resolution is scaled by 1e-12; a baseResolution of 25 gives 2.5e-11.
    if (m.m_tttr.mode == kMeasModeT2) return m.m_hw.baseResolution * 1e-12;
    if (m.m_tttr.mode == kMeasModeT3) {
        // Loaded once, so the test and the division use the same rate; a rate of 80000000 gives
        // 1.25e-8.
        int rate = m.m_tttr.syncRate.load();
        return rate > 0 ? 1.0 / rate : 0.0;
    }
    return 0.0;
}

// Clamped to the range 0 to kModelInputChannels, so per-channel loops never index past the
// inputRate and channelRates arrays.
int Channels(const CHistogram& m) {
    int n = m.m_instrument.numInputChannels;
    return n < 0 ? 0 : (n > kModelInputChannels ? kModelInputChannels : n);
}

// The marker tags are always written; the filter tags only when filtered is set.
void WriteMarkerAndFilterTags(FileTagWriter& w, const CHistogram& m, bool filtered) {
    w.Value(TAGROW_HW_Markers, kMarkers);
    for (int i = 0; i < kMarkers; ++i)
        w.Value(TAGROW_HWMarkers_RisingEdge, m.m_tttr.markerEdges[i], i);
    for (int i = 0; i < kMarkers; ++i)
        w.Value(TAGROW_HWMarkers_Enabled, m.m_tttr.markerEnables[i], i);
    w.Value(TAGROW_HWMarkers_HoldOff, m.m_tttr.markerHoldoff);
    if (!filtered) return;
    const HardwareSettings& hw = m.m_hw;
    w.Value(TAGROW_HW_MainFilt_Enabled, hw.filterEnable);
    w.Value(TAGROW_HW_MainFilt_Inverse, hw.filterInverse);
    w.Value(TAGROW_HW_MainFilt_MatchCount, hw.filterMatchCount);
    w.Value(TAGROW_HW_MainFilt_TimeRange, hw.filterTimeRange);
    w.Value(TAGROW_HW_MainFiltSync_Used, hw.filterUseSync);
    w.Value(TAGROW_HW_MainFiltSync_Pass, hw.filterPassSync);
    for (int i = 0; i < Channels(m); ++i) {
        // Bit i of a mask gives 0 or 1 for channel i; mask 5 gives 1, 0, 1 for channels 0 to 2.
        w.Value(TAGROW_HW_MainFiltChan_Used, static_cast<double>((hw.filterUseMask >> i) & 1u), i);
        w.Value(TAGROW_HW_MainFiltChan_Pass, static_cast<double>((hw.filterPassMask >> i) & 1u), i);
    }
}

// Writes a result tag and remembers where its head stands.
void Remember(FileTagWriter& w, int64_t& position, int row, double value, int32_t index = -1) {
    // TffWriteTag sets the last tag position to this tag's own head, even when it first writes a
    // Fast_Load_End. A failed write leaves position as it was.
    if (w.Value(row, value, index)) position = TffLastTagPosition();
}

}  // namespace

bool WriteTTTRHeader(CHistogram& model) {
    std::FILE* file = model.m_tttr.dataFile;
    // TffBeginFile must come before the first tag, because it opens the fast-load section that
    // TffWriteTag closes.
    if (file == nullptr || TffBeginFile() != TFF_OK) return false;
    FillWrittenHeaderTexts(model);
    const int mode = model.m_tttr.mode;
    CopyFixedText(model.m_header.comment, CommentOf(mode));
    if (TffWriteMagic(file, TFF_KIND_TTTR) != TFF_OK) return false;

    TTTRTagPositions& at = model.m_tttr.tagPositions;
    // Cleared so that no position from an earlier recording is patched into this file.
    at = TTTRTagPositions{};
    FileTagWriter w(file);
    // Kept in a local string so that its c_str stays valid during the call.
    std::string guid = FileGuidText(model);
    w.Text(TAGROW_File_GUID, guid.c_str());
    w.Text(TAGROW_File_AssuredContent, AssuredContentText(model, model.m_meas.numCurves).c_str());
    w.Text(TAGROW_CreatorSW_ContentVersion, model.m_header.contentVersion);
    w.Text(TAGROW_CreatorSW_Name, model.m_header.creatorName);
    w.Text(TAGROW_CreatorSW_Version, model.m_header.creatorVersion);
    w.Value(TAGROW_File_CreatingTime_DateTime, FileCreatingDateTime(model));
    w.Text(TAGROW_File_Comment_Ansi, model.m_header.comment);
    w.Value(TAGROW_Measurement_Mode, mode);
    w.Value(TAGROW_Measurement_SubMode, model.m_tttr.subMode);
    // A placeholder of -1 until the patch writes the real stop reason.
    Remember(w, at.stopReason, TAGROW_TTResult_StopReason, -1);
    w.Value(TAGROW_TTResultFormat_TTTRRecType, RecordTypeOf(mode));
    w.Value(TAGROW_TTResultFormat_BitsPerRecord, 32);
    // Binning is a power of two exponent; binning 3 gives a factor of 8.
    w.Value(TAGROW_MeasDesc_BinningFactor, std::ldexp(1.0, model.m_meas.binning));
    w.Value(TAGROW_MeasDesc_Offset, model.m_meas.offset);
    w.Value(TAGROW_MeasDesc_AcquisitionTime, model.m_tttr.acquisitionTime);
    w.Value(TAGROW_MeasDesc_StopAt, model.m_meas.stopCount);
    w.Value(TAGROW_MeasDesc_StopOnOvfl, model.m_meas.stopOnOverflow);
    w.Value(TAGROW_MeasDesc_Restart, model.m_meas.restart);
    WriteDisplayTags(w, model);
    // w.ok() is checked before the hardware tags, which are written through the file and not
    // through w.
    if (!w.ok() || !WriteHardwareTags(model, file)) return false;
    WriteMarkerAndFilterTags(w, model, model.m_tttr.eventFilterRows);
    // Values known now serve as placeholders; after the run, the result patch rewrites each one at
    // the remembered head.
    Remember(w, at.globalResolution, TAGROW_MeasDesc_GlobalResolution, GlobalResolution(model));
    Remember(w, at.syncRate, TAGROW_TTResult_SyncRate, model.m_tttr.syncRate.load());
    // One rate tag per clamped channel; higher channels keep no position, so the patch skips them.
    for (int i = 0; i < Channels(model); ++i) {
        Remember(w, at.inputRate[i], TAGROW_TTResult_InputRate, model.m_tttr.channelRates[i].load(),
                 i);
    }
    Remember(w, at.stopAfter, TAGROW_TTResult_StopAfter, model.m_tttr.elapsedTime.load());
    Remember(w, at.numberOfRecords, TAGROW_TTResult_NumberOfRecords, 0);
    Remember(w, at.warningFlags, TAGROW_TTResult_MDescWarningFlags, 0);
    // Header_End is checked like every tag: without it the recording is unreadable.
    w.Value(TAGROW_Header_End, 0);
    if (!w.ok()) return false;
    // WriteRunStartMark writes at headerLength - 8, into Header_End's value, so Header_End must be
    // the last tag written. It also refuses lengths under 48. The flush puts the mark on disk
    // before the run starts.
    at.headerLength = FileTell64(file);
    return at.headerLength > 0 && WriteRunStartMark(file, at.headerLength, kRunStartMark) &&
           std::fflush(file) == 0;
}
