// The histogram part of the reader: the per-curve tags into the curve records, the
// count arrays into their memories, and the notes and settings of TRES and SEQ sets.
#include <algorithm>
#include <cmath>
#include <string>

#include "channel_tag_rows.h"
#include "file_pos.h"
#include "file_read_context.h"
#include "histogram.h"
#include "tag_values.h"
#include "tagged_file.h"

namespace {

void ReadCurveHardware(const FileTagGetters& g, int k, CurveRecord& r) {
    HardwareSettings& hw = r.hardware;
    g.ReadTagText(TAGROW_HistResDscr_HWType, k, hw.model);
    g.ReadTagText(TAGROW_HistResDscr_HWPartNo, k, hw.partNumber);
    g.ReadTagText(TAGROW_HistResDscr_HWVersion, k, hw.version);
    std::string serial;
    g.ReadTagString(TAGROW_HistResDscr_HWSerialNo, k, serial);
    hw.serialNumber = SerialNumberOf(serial);
    // When ReadTagInt reports failure, features fall back to 0 rather than keeping whatever the
    // record held before.
    if (!g.ReadTagInt(TAGROW_HistResDscr_HWFeatures, k, hw.features, false)) hw.features = 0;
    // The writer stores this value times 1e-12, so scaling by 1e12 restores the record's unit; the
    // result must be positive.
    hw.baseResolution = g.ReadFinite(TAGROW_HistResDscr_HWBaseResolution, k) * 1e12;
    CheckPlausible(hw.baseResolution > 0);
    g.ReadTagInt(TAGROW_HistResDscr_HWExternalRefClock, k, hw.refClockSource);
    g.ReadTagInt(TAGROW_HistResDscr_HWExternalDevices, k, hw.externalDevices);
    // The magnitude is checked against 2147483647 before the cast so the double-to-int conversion
    // stays in range. For example, a stored 0.001 becomes 1000000.
    double period = g.ReadFinite(TAGROW_HistResDscr_HWTriggerOutPeriod, k) * 1e9;
    CheckPlausible(std::fabs(period) < 2147483647.0);
    hw.triggerOutputPeriod = static_cast<int>(period);
    g.ReadTagInt(TAGROW_HistResDscr_HWTriggerOutOn, k, hw.triggerOutputOn);
    if (!g.ReadTagInt(TAGROW_HistResDscr_HWInputHysteresis, k, hw.inputHysteresis, false)) {
        hw.inputHysteresis = 0;
    }
    g.ReadTagInt(TAGROW_HistResDscr_HWSyncDivider, k, hw.sync.divider);
    ReadTriggerTags(g, kCurveSyncTagRows, k, hw.sync.input);
    ReadDeadTimeTag(g, kCurveSyncTagRows, k, hw.sync.input);
    g.ReadTagInt(TAGROW_HistResDscr_HWInpChannels, k, hw.numInputChannels);
    CheckPlausible(hw.numInputChannels >= 1 && hw.numInputChannels <= kModelInputChannels);
    int64_t mask = 0;
    // The mask is read as a signed 64-bit tag and reinterpreted bit for bit as unsigned.
    g.ReadTagInt64(TAGROW_HistResDscr_HWInpChannelsEnabld, k, mask);
    hw.inputEnableMask = static_cast<uint64_t>(mask);
}

void ReadCurveChannel(const FileTagGetters& g, int k, CurveRecord& r) {
    g.ReadTagInt(TAGROW_HistResDscr_HWInpChanIdx, k, r.channelIndex);
    CheckPlausible(r.channelIndex >= 0 && r.channelIndex < r.hardware.numInputChannels);
    ReadTriggerTags(g, kCurveInputTagRows, k, r.channel);
    ReadDeadTimeTag(g, kCurveInputTagRows, k, r.channel);
}

void ReadCurveMeasurement(FileReadContext& c, int k, CurveRecord& r) {
    const FileTagGetters& g = c.get;
    g.ReadTagInt(TAGROW_HistResDscr_MDescOffset, k, r.offset);
    g.ReadTagInt(TAGROW_HistResDscr_MDescMode, k, r.mode);
    g.ReadTagInt(TAGROW_HistResDscr_MDescSubMode, k, r.subMode);
    // Each curve can set one of the two flags. A file whose curves carry both sub modes sets both,
    // and ReadHistogramCurves then treats it as TRES.
    if (r.subMode == kSubModeTres) c.stage.tresData = 1;
    if (r.subMode == kSubModeSeq) c.stage.seqData = 1;
    // Parameter j of curve k is looked up by the name in paramTagNames[j] as a float tag. Any
    // missing value aborts the load.
    for (int j = 0; j < c.params; ++j) {
        const TagReadRecord* p =
            g.lookup().Find(c.paramTagNames[static_cast<size_t>(j)].c_str(), TagTypeFloat, k);
        if (p == nullptr) RefuseLoad("Cannot read curve parameter value. Loading aborted.");
        r.parameterValues[j] = TagValueDouble(p->Head);
    }
    int64_t factor = 0;
    g.ReadTagInt64(TAGROW_HistResDscr_MDescBinningFactor, k, factor);
    // The writer stores 2^binning as the factor, so BinningCodeOf maps, for example, 8 back to 3.
    // Codes outside 0..24 are refused.
    r.binning = BinningCodeOf(factor);
    CheckPlausible(r.binning >= 0 && r.binning <= 24);
    r.resolution = g.ReadFinite(TAGROW_HistResDscr_MDescResolution, k) * 1e12;
    CheckPlausible(r.resolution > 0);
    g.ReadTagInt(TAGROW_HistResDscr_HistogramBins, k, r.numberOfBins);
    // This bound lets ReadCountArray read all bins into a buffer of kHistogramBins entries.
    if (r.numberOfBins < 1 || r.numberOfBins > kHistogramBins) {
        RefuseLoad("Unexpected size of data block, aborted.");
    }
    g.ReadTagInt(TAGROW_HistResDscr_MDescAcquisTime, k, r.acquisitionTime);
    g.ReadTagInt(TAGROW_HistResDscr_MDescStopAfter, k, r.stopAfter);
    g.ReadTagInt(TAGROW_HistResDscr_MDescStopReason, k, r.stopReason);
    g.ReadTagInt(TAGROW_HistResDscr_SyncRate, k, r.syncRate);
    g.ReadTagInt(TAGROW_HistResDscr_InputRate, k, r.inputRate);
    g.ReadTagInt(TAGROW_HistResDscr_HistCountRate, k, r.histCountRate);
    g.ReadTagInt64(TAGROW_HistResDscr_IntegralCount, k, r.integralCount);
    if (!g.ReadTagInt(TAGROW_HistResDscr_MDescWarningFlags, k, r.warnings, false)) r.warnings = 0;
}

// Curve k's tags into the record of the memory it names; returns that memory.
int ReadCurve(FileReadContext& c, int k) {
    // The block starts at -1, so a curve without a CurveIndex tag fails the range check below. A
    // memory already marked valid by an earlier curve is refused too, so two curves can never fill
    // the same memory.
    int block = -1;
    c.get.ReadTagInt(TAGROW_HistResDscr_CurveIndex, k, block);
    if (block < 0 || block >= kCurveBlocks || c.stage.blockValid[block]) {
        RefuseLoad("Invalid curve index, loading aborted.");
    }
    CurveRecord& r = c.stage.curves[static_cast<size_t>(block)];
    double recorded = c.get.ReadFinite(TAGROW_HistResDscr_TimeOfRecording, k);
    // The recorded date-time is converted by TffDateTimeToTime and narrowed to 32 bits; the writer
    // converts it back with TffTimeToDateTime.
    r.timeOfRecording = static_cast<uint32_t>(TffDateTimeToTime(recorded));
    // Order matters: ReadCurveChannel checks the channel index against hardware.numInputChannels,
    // which only ReadCurveHardware fills in.
    ReadCurveHardware(c.get, k, r);
    ReadCurveChannel(c.get, k, r);
    ReadCurveMeasurement(c, k, r);
    // The block is marked only after every tag of the curve has been read, so a later curve naming
    // the same block is refused at the check above.
    c.stage.blockValid[block] = 1;
    return block;
}

// Data block k goes to the memory that curve k names, not to the k-th memory in
// ascending order: the two are the same for files this program writes, and a file
// that lists its curves in another order still gives each memory its own counts.
void ReadCountArray(FileReadContext& c, int k, int block) {
    // ReadCurve has already bounded numberOfBins to 1..kHistogramBins, so bins fits the buffer.
    const CurveRecord& r = c.stage.curves[static_cast<size_t>(block)];
    const size_t bins = static_cast<size_t>(r.numberOfBins);
    int64_t offset = 0;
    c.get.ReadTagInt64(TAGROW_HistResDscr_DataOffset, k, offset);
    CheckPlausible(offset >= c.headerLength);
    // The check is written as offset > size - bytes so that no sum can overflow. For example, with
    // a 10000-byte file and 1000 bins (4000 bytes), the offset may be at most 6000.
    if (offset > c.fileSize - static_cast<int64_t>(bins * 4)) {
        RefuseLoad("Unable to read expected data block, aborted.");
    }
    uint32_t* buffer = c.stage.NewBuffer(block, false);
    if (buffer == nullptr) RefuseLoad("Not enough memory, aborted.");
    // The tail beyond the file's bins is zeroed so the whole kHistogramBins buffer is defined. A
    // 4096-bin curve leaves every later entry at 0.
    std::fill(buffer + bins, buffer + kHistogramBins, 0u);
    if (!FileSeek64(c.file, offset)) RefuseLoad("Unable to seek to histogram data block, aborted.");
    if (std::fread(buffer, 4, bins, c.file) != bins) {
        RefuseLoad("Unable to read expected data block, aborted.");
    }
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    // Counts are stored little-endian (the writer uses WriteCountsLE), so big-endian hosts swap
    // each 4-byte count.
    for (size_t i = 0; i < bins; ++i) buffer[i] = __builtin_bswap32(buffer[i]);
#endif
}

void ReadSeqSettings(FileReadContext& c) {
    const FileTagGetters& g = c.get;
    // The file's sequencer values belong to its data set; the user's own sequencer
    // (cycles, pause, window, program, parameter names, units and value) stays as the
    // user set it, and so does what the next SEQ run records.
    SeqDataSet& set = c.stage.seqDataSet;
    g.ReadTagInt(TAGROW_MeasDesc_SeqNCycles, -1, set.nCycles);
    g.ReadTagInt(TAGROW_MeasDesc_SeqPause, -1, set.pause);
    g.ReadTagInt(TAGROW_MeasDesc_SeqRunExecutable, -1, set.runExecutable);
    g.ReadTagInt(TAGROW_MeasDesc_SeqHideExecutableWnd, -1, set.hideWindow);
    g.ReadTagString(TAGROW_MeasDesc_SeqExecutablePath_Ansi, -1, set.executablePath);
    // Saved again, the set keeps the parameters its curves carry; every SEQ set
    // carries at least the step index.
    set.parameters = c.params < 1 ? 1 : c.params;
    std::string text;
    g.ReadTagString(TAGROW_MeasDesc_Param_Name, 0, text);
    // Names, units and the value of parameters 2 and 3 exist only when the file declares at least
    // two parameters.
    if (c.params < 2) return;
    g.ReadTagString(TAGROW_MeasDesc_Param_Name, 1, set.p2Name);
    g.ReadTagString(TAGROW_MeasDesc_Param_Unit, 1, set.p2Unit);
    const double start = c.stage.params[1].start;
    // The start is checked to be finite and within int range before the cast to int.
    CheckPlausible(std::isfinite(start) && std::fabs(start) < 2147483647.0);
    set.p2Value = static_cast<int>(start);
    g.ReadTagString(TAGROW_MeasDesc_Param_Name, 2, set.p3Name);
    g.ReadTagString(TAGROW_MeasDesc_Param_Unit, 2, set.p3Unit);
}

}  // namespace

void ReadHistogramCurves(FileReadContext& c) {
    // Only 32-bit bins are read; ReadCountArray reads every count as 4 bytes.
    if (c.stage.bitsPerBin != 32) {
        RefuseLoad(
            "The file has a histogram storage format unsupported by this software "
            "version.\nLoading aborted.");
    }
    const int n = c.stage.numCurves;
    // With no curves, or more than there are memories, no curve tags or count arrays are read, and
    // the settings stay loaded.
    if (n == 0 || n > kCurveBlocks) {
        c.Note("The file contains no measured data.\nOnly settings are loaded.");
        return;
    }
    std::vector<int> blocks(static_cast<size_t>(n));
    // All curve tags are read before any array, so an invalid or repeated curve index aborts
    // before a buffer is allocated or the file is seeked.
    for (int k = 0; k < n; ++k) blocks[static_cast<size_t>(k)] = ReadCurve(c, k);
    for (int k = 0; k < n; ++k) ReadCountArray(c, k, blocks[static_cast<size_t>(k)]);
    // TRES takes precedence. SEQ notes and settings apply only when no curve has the TRES sub
    // mode.
    if (c.stage.tresData) {
        if (c.paramsIncomplete) {
            c.Note(
                "Note: This appears to be a TRES file but some parameters (start/step/stop) "
                "are missing.");
        }
    } else if (c.stage.seqData) {
        if (c.paramsIncomplete) {
            c.Note(
                "Note: This appears to be a SEQ file but some parameters (start/step/stop) "
                "are missing.");
        }
        ReadSeqSettings(c);
    }
}
