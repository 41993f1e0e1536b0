// The histogram file writer: the header of settings and per-curve tags, the count
// arrays after it, the data offsets patched in place and the header checksum.
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "channel_tag_rows.h"
#include "file_header_texts.h"
#include "file_pos.h"
#include "file_tag_writer.h"
#include "hardware_tags.h"
#include "header_checksum.h"
#include "histogram.h"
#include "measurement_files.h"

namespace {

// This is the text passed to showStatus while the file is written.
constexpr const char kSavingText[] = "                           SAVING FILE... ";

// The number of sweep parameters the data set stores: a SEQ set's own count (its
// curves hold that many values), whatever the live sequencer is set to now.
int ParameterCount(const CHistogram& m) {
    // The result feeds both the MeasDesc_Params count and the number of per-curve parameter
    // values. TRES always has one parameter, and other sets have none.
    if (m.m_dataSet.tresData) return 1;
    if (m.m_dataSet.seqData) return m.m_dataSet.sequencer.parameters;
    return 0;
}

// The model is changed here as well as written: the sub mode is forced for TRES and SEQ sets, and
// bitsPerBin becomes 32, so the model matches the header.
void WriteSettingsTags(FileTagWriter& w, CHistogram& m, int storedCurves) {
    std::string guid = FileGuidText(m);
    w.Text(TAGROW_File_GUID, guid.c_str());
    w.Text(TAGROW_File_AssuredContent, AssuredContentText(m, storedCurves).c_str());
    w.Text(TAGROW_CreatorSW_ContentVersion, m.m_header.contentVersion);
    w.Text(TAGROW_CreatorSW_Name, m.m_header.creatorName);
    w.Text(TAGROW_CreatorSW_Version, m.m_header.creatorVersion);
    w.Value(TAGROW_File_CreatingTime_DateTime, FileCreatingDateTime(m));
    w.Text(TAGROW_File_Comment_Ansi, m.m_header.comment);
    w.Value(TAGROW_Measurement_Mode, 0);
    // TRES and SEQ sets are both written with the SEQ sub mode at file level. The reader tells
    // them apart by each curve's MDescSubMode.
    if (m.m_dataSet.tresData || m.m_dataSet.seqData) m.m_meas.subMode = kSubModeSeq;
    w.Value(TAGROW_Measurement_SubMode, m.m_meas.subMode);
    w.Value(TAGROW_HistoResult_NumberOfCurves, storedCurves);
    m.m_meas.bitsPerBin = 32;
    w.Value(TAGROW_HistoResult_BitsPerBin, 32);
    // Binning is stored as the factor 2^binning; for example, binning 3 is written as 8.0.
    w.Value(TAGROW_MeasDesc_BinningFactor, std::ldexp(1.0, m.m_meas.binning));
    w.Value(TAGROW_MeasDesc_Offset, m.m_meas.offset);
    w.Value(TAGROW_MeasDesc_AcquisitionTime, m.m_meas.acqTime);
    w.Value(TAGROW_MeasDesc_StopAt, m.m_meas.stopCount);
    w.Value(TAGROW_MeasDesc_StopOnOvfl, m.m_meas.stopOnOverflow);
    w.Value(TAGROW_MeasDesc_Restart, m.m_meas.restart);
    w.Value(TAGROW_CurSWSetting_ActiveCurve, m.m_meas.curBlock);
    WriteDisplayTags(w, m);
}

void WriteParameterTags(FileTagWriter& w, const CHistogram& m, int count) {
    // A set flagged as both TRES and SEQ is written as TRES, the same precedence the reader
    // applies.
    const bool seq = m.m_dataSet.seqData && !m.m_dataSet.tresData;
    if (seq) {
        const SeqDataSet& s = m.m_dataSet.sequencer;
        w.Value(TAGROW_MeasDesc_SeqNCycles, s.nCycles);
        w.Value(TAGROW_MeasDesc_SeqPause, s.pause);
        w.Value(TAGROW_MeasDesc_SeqRunExecutable, s.runExecutable);
        w.Value(TAGROW_MeasDesc_SeqHideExecutableWnd, s.hideWindow);
        w.Text(TAGROW_MeasDesc_SeqExecutablePath_Ansi, s.executablePath.c_str());
    }
    w.Value(TAGROW_MeasDesc_Params, count);
    auto range = [&](int j) {
        w.Value(TAGROW_MeasDesc_Param_Start, m.m_dataSet.params[j].start, j);
        w.Value(TAGROW_MeasDesc_Param_Step, m.m_dataSet.params[j].step, j);
        w.Value(TAGROW_MeasDesc_Param_Stop, m.m_dataSet.params[j].stop, j);
    };
    // With a count of 0, only the Params tag is written.
    if (count == 0) return;
    // TRES always writes one fixed parameter, index 0, with the set's device name and its start,
    // step and stop.
    if (!seq) {  // TRES
        w.Text(TAGROW_MeasDesc_Param_TagName, "ParValue0", 0);
        w.Text(TAGROW_MeasDesc_Param_Name, "Wavelength", 0);
        w.Text(TAGROW_MeasDesc_Param_Unit, "nm", 0);
        w.Text(TAGROW_MeasDesc_Param_Device, m.m_dataSet.paramDeviceName.c_str(), 0);
        range(0);
        return;
    }
    // One tag name, ParValue0, ParValue1 and so on, is written per parameter index.
    for (int j = 0; j < count; ++j) {
        char name[24];
        std::snprintf(name, sizeof name, "ParValue%d", j);
        w.Text(TAGROW_MeasDesc_Param_TagName, name, j);
    }
    // SEQ parameter 0 is the step index; its range comes from params[0].
    w.Text(TAGROW_MeasDesc_Param_Name, "Index", 0);
    range(0);
    if (count < 2) return;
    // The data set's own names and units, whatever the sequencer is set to now; written
    // even when empty: the reader needs all of them.
    const SeqDataSet& s = m.m_dataSet.sequencer;
    w.Text(TAGROW_MeasDesc_Param_Name, s.p2Name.c_str(), 1);
    w.Text(TAGROW_MeasDesc_Param_Unit, s.p2Unit.c_str(), 1);
    // Only parameters 0 and 1 get a start, step and stop; parameter 2 gets a name and unit only.
    range(1);
    w.Text(TAGROW_MeasDesc_Param_Name, s.p3Name.c_str(), 2);
    w.Text(TAGROW_MeasDesc_Param_Unit, s.p3Unit.c_str(), 2);
}

// Curve slot k carries the memory number in CurveIndex, and the reader uses it to put the record
// and counts back into that memory.
void WriteCurveTags(FileTagWriter& w, const CHistogram& m, int block, int k, int params) {
    const CurveRecord& c = m.m_curves[static_cast<size_t>(block)];
    const HardwareSettings& hw = c.hardware;
    w.Value(TAGROW_HistResDscr_CurveIndex, block, k);
    const std::string& raw = m.m_rawDataGuid[static_cast<size_t>(block)];
    // The raw-data GUID tag is written only when the memory has one.
    if (!raw.empty()) w.Text(TAGROW_HistResDscr_RawData_GUID, raw.c_str(), k);
    w.Value(TAGROW_HistResDscr_TimeOfRecording, TffTimeToDateTime(c.timeOfRecording), k);
    w.Text(TAGROW_HistResDscr_HWType, FieldText(hw.model).c_str(), k);
    w.Text(TAGROW_HistResDscr_HWPartNo, FieldText(hw.partNumber).c_str(), k);
    w.Text(TAGROW_HistResDscr_HWVersion, FieldText(hw.version).c_str(), k);
    w.Text(TAGROW_HistResDscr_HWSerialNo, SerialText(hw.serialNumber).c_str(), k);
    w.Value(TAGROW_HistResDscr_HWFeatures, hw.features, k);
    // The resolutions and the trigger-output period are scaled by the inverse of the reader's
    // factors (1e12 and 1e9), so a round trip keeps their values.
    w.Value(TAGROW_HistResDscr_HWBaseResolution, hw.baseResolution * 1e-12, k);
    w.Value(TAGROW_HistResDscr_HWExternalRefClock, hw.refClockSource, k);
    w.Value(TAGROW_HistResDscr_HWExternalDevices, hw.externalDevices, k);
    w.Value(TAGROW_HistResDscr_HWTriggerOutPeriod, hw.triggerOutputPeriod * 1e-9, k);
    w.Value(TAGROW_HistResDscr_HWTriggerOutOn, hw.triggerOutputOn, k);
    w.Value(TAGROW_HistResDscr_HWInputHysteresis, hw.inputHysteresis, k);
    w.Value(TAGROW_HistResDscr_HWSyncDivider, hw.sync.divider, k);
    WriteTriggerTags(w, kCurveSyncTagRows, hw.sync.input, k);
    WriteDeadTimeTag(w, kCurveSyncTagRows, hw.sync.input, k);
    w.Value(TAGROW_HistResDscr_HWInpChannels, hw.numInputChannels, k);
    w.Value(TAGROW_HistResDscr_HWInpChannelsEnabld, static_cast<double>(hw.inputEnableMask), k);
    w.Value(TAGROW_HistResDscr_HWInpChanIdx, c.channelIndex, k);
    WriteTriggerTags(w, kCurveInputTagRows, c.channel, k);
    WriteDeadTimeTag(w, kCurveInputTagRows, c.channel, k);
    w.Value(TAGROW_HistResDscr_MDescOffset, c.offset, k);
    w.Value(TAGROW_HistResDscr_MDescMode, c.mode, k);
    w.Value(TAGROW_HistResDscr_MDescSubMode, c.subMode, k);
    // Each curve gets params values, written with the extensions Value0, Value1 and so on,
    // matching the count in the header.
    for (int p = 0; p < params; ++p) {
        char ext[16];
        std::snprintf(ext, sizeof ext, "Value%d", p);
        w.ValueExt(TAGROW_Par_s_BHU, ext, c.parameterValues[p], k);
    }
    w.Value(TAGROW_HistResDscr_MDescBinningFactor, std::ldexp(1.0, c.binning), k);
    w.Value(TAGROW_HistResDscr_MDescResolution, c.resolution * 1e-12, k);
    w.Value(TAGROW_HistResDscr_HistogramBins, c.numberOfBins, k);
    w.Value(TAGROW_HistResDscr_MDescAcquisTime, c.acquisitionTime, k);
    w.Value(TAGROW_HistResDscr_MDescStopAfter, c.stopAfter, k);
    w.Value(TAGROW_HistResDscr_MDescStopReason, c.stopReason, k);
    w.Value(TAGROW_HistResDscr_SyncRate, c.syncRate, k);
    w.Value(TAGROW_HistResDscr_InputRate, c.inputRate, k);
    w.Value(TAGROW_HistResDscr_HistCountRate, c.histCountRate, k);
    w.Value(TAGROW_HistResDscr_IntegralCount, static_cast<double>(c.integralCount), k);
    w.Value(TAGROW_HistResDscr_MDescWarningFlags, c.warnings, k);
}

// Bins of a block's array as stored: within the count buffer, never negative.
int StoredBins(const CurveRecord& c) {
    // For example, -5 stores 0 bins, and kHistogramBins+1 stores kHistogramBins.
    if (c.numberOfBins < 0) return 0;
    return c.numberOfBins > kHistogramBins ? kHistogramBins : c.numberOfBins;
}

// Step 4: the valid blocks, with their integral counts summed afresh.
std::vector<int> PrepareCurves(CHistogram& m) {
    // Every memory's integral count is zeroed, including invalid ones. Valid ones are re-summed
    // over their stored bins in 64 bits, so many large 32-bit counts cannot overflow. A valid
    // memory without a buffer sums to 0.
    std::vector<int> blocks;
    m.m_meas.measMode = kMeasModeInteractive;
    for (int b = 0; b < kCurveBlocks; ++b) {
        CurveRecord& c = m.m_curves[static_cast<size_t>(b)];
        c.integralCount = 0;
        if (!m.m_blockValid[b]) continue;
        blocks.push_back(b);
        const uint32_t* counts = m.CountBuffer(b);
        int64_t sum = 0;
        for (int i = 0, n = counts != nullptr ? StoredBins(c) : 0; i < n; ++i) sum += counts[i];
        c.integralCount = sum;
    }
    return blocks;
}

bool WriteCountArray(std::FILE* file, const CHistogram& m, int block) {
    const CurveRecord& c = m.m_curves[static_cast<size_t>(block)];
    // A declared bin count outside 0..kHistogramBins fails this write, and with it the whole file.
    if (c.numberOfBins != StoredBins(c)) return false;  // not storable as declared
    size_t n = static_cast<size_t>(c.numberOfBins);
    const uint32_t* counts = m.CountBuffer(block);
    // Zeros keep the array at numberOfBins*4 bytes, so the following data offsets stay consistent
    // with the header.
    if (counts == nullptr) {  // a valid block without buffer stores zeros
        std::vector<uint32_t> zeros(n, 0);
        return WriteCountsLE(file, zeros.data(), n);
    }
    return WriteCountsLE(file, counts, n);
}

}  // namespace

// The steps run in a fixed order: header tags, DataOffset placeholders, Header_End, then the count
// arrays back to back, then the offsets patched in place, then the checksum over the header. The
// function returns false at the first failing step.
bool WriteHistogramFile(CHistogram& model, std::FILE* file) {
    if (file == nullptr || TffBeginFile() != TFF_OK) return false;
    const ModelServices& services = model.Services();
    if (services.showStatus) services.showStatus(kSavingText);
    FillWrittenHeaderTexts(model);
    std::vector<int> blocks = PrepareCurves(model);
    const int n = static_cast<int>(blocks.size());
    model.m_meas.numCurves = n;
    const int params = ParameterCount(model);

    // Writing always starts at position 0, after the histogram magic.
    if (!FileSeek64(file, 0) || TffWriteMagic(file, TFF_KIND_HISTOGRAM) != TFF_OK) return false;
    FileTagWriter w(file);
    WriteSettingsTags(w, model, n);
    if (model.m_dataSet.tresData || model.m_dataSet.seqData)
        WriteParameterTags(w, model, params);
    else
        w.Value(TAGROW_MeasDesc_Params, 0);
    // The hardware tags go after the settings and parameter tags and before every curve tag.
    if (!w.ok() || !WriteHardwareTags(model, file)) return false;
    for (int k = 0; k < n; ++k) WriteCurveTags(w, model, blocks[static_cast<size_t>(k)], k, params);
    std::vector<int64_t> offsetTags(static_cast<size_t>(n));
    for (int k = 0; k < n && w.ok(); ++k) {
        // The offsets are unknown until the arrays are written, so -1 holds each place, and
        // TffLastTagPosition records where that tag sits for Patch.
        w.Value(TAGROW_HistResDscr_DataOffset, -1, k);
        offsetTags[static_cast<size_t>(k)] = TffLastTagPosition();
    }
    w.Value(TAGROW_Header_End, 0);
    // The header length is the position just past Header_End. The first array starts here, and the
    // checksum covers exactly this many bytes.
    const int64_t headerLength = FileTell64(file);
    if (!w.ok() || headerLength < 0) return false;

    std::vector<int64_t> dataOffsets(static_cast<size_t>(n));
    for (int k = 0; k < n; ++k) {
        // Each array starts where the previous one ended; for example, with 4096 bins each array
        // adds 16384 bytes.
        dataOffsets[static_cast<size_t>(k)] = FileTell64(file);
        if (dataOffsets[static_cast<size_t>(k)] < 0 ||
            !WriteCountArray(file, model, blocks[static_cast<size_t>(k)])) {
            return false;
        }
    }
    for (int k = 0; k < n; ++k) {
        // Each placeholder is rewritten at its recorded position with the real offset of array k.
        if (!w.Patch(offsetTags[static_cast<size_t>(k)], TAGROW_HistResDscr_DataOffset,
                     static_cast<double>(dataOffsets[static_cast<size_t>(k)]), k)) {
            return false;
        }
    }
    // Only a checksum result of 1 counts as success.
    return WriteFileChecksum(file, headerLength) == 1;
}
