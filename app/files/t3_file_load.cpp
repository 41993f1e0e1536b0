// The T3 part of the reader: the recording's settings and results, one curve per
// input channel, the record range the user picks, and the histogramming of that
// range into the curves.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "file_read_context.h"
#include "histogram.h"
#include "stop_reason.h"
#include "t3_histogram.h"
#include "tagged_file.h"

namespace {

void ReadMarkersAndFilter(FileReadContext& c) {
    const FileTagGetters& g = c.get;
    FileLoadStage& s = c.stage;
    int markers = 0;
    g.ReadTagInt(TAGROW_HW_Markers, -1, markers);
    if (markers == kMarkers) {
        int settings = 0;
        for (int i = 0; i < kMarkers; ++i) {
            g.ReadTagInt(TAGROW_HWMarkers_RisingEdge, i, s.markerEdges[i]);
            g.ReadTagInt(TAGROW_HWMarkers_Enabled, i, s.markerEnables[i]);
            settings |= (s.markerEdges[i] & 1) << i;
            settings |= (s.markerEnables[i] & 1) << (8 + i);
        }
        g.ReadTagInt(TAGROW_HWMarkers_HoldOff, -1, s.markerHoldoff);
        s.hw.markerSettings = settings;
    }
    HardwareSettings& hw = s.hw;
    g.ReadTagInt(TAGROW_HW_MainFilt_Enabled, -1, hw.filterEnable, false);
    g.ReadTagInt(TAGROW_HW_MainFilt_Inverse, -1, hw.filterInverse, false);
    g.ReadTagInt(TAGROW_HW_MainFilt_MatchCount, -1, hw.filterMatchCount, false);
    g.ReadTagInt(TAGROW_HW_MainFilt_TimeRange, -1, hw.filterTimeRange, false);
    g.ReadTagInt(TAGROW_HW_MainFiltSync_Used, -1, hw.filterUseSync, false);
    g.ReadTagInt(TAGROW_HW_MainFiltSync_Pass, -1, hw.filterPassSync, false);
    uint64_t used = 0, pass = 0;
    bool anyUsed = false, anyPass = false;
    for (int i = 0; i < s.numInputChannels; ++i) {
        int flag = 0;
        if (g.ReadTagInt(TAGROW_HW_MainFiltChan_Used, i, flag, false)) {
            anyUsed = true;
            used |= uint64_t(flag & 1) << i;
        }
        if (g.ReadTagInt(TAGROW_HW_MainFiltChan_Pass, i, flag, false)) {
            anyPass = true;
            pass |= uint64_t(flag & 1) << i;
        }
    }
    if (anyUsed) hw.filterUseMask = used;
    if (anyPass) hw.filterPassMask = pass;
}

constexpr const char kNoRecordsText[] =
    "There are no records in this file. \nThis may be due to an unexpected shutdown during "
    "measurement.";

std::string RecordCountText(int64_t records) {
    char text[32];
    std::snprintf(text, sizeof text, "%lld", static_cast<long long>(records));
    return text;
}

// The records the file really holds (whole 4-byte records after the header), and
// what the user learns when that is not the number its header declares.
int64_t RecordsToLoad(FileReadContext& c, int64_t declared) {
    const int64_t present = (c.fileSize - c.headerLength) / 4;
    if (c.incompleteRecording) {
        // The header still holds the placeholders of the run's start; the user hears
        // of it with the recording's length (TakeResultsOfTheRecords).
        if (present < 1) RefuseLoad(kNoRecordsText);
        return present;
    }
    if (declared < 1 || present < 1) RefuseLoad(kNoRecordsText);
    if (declared > present) {
        // A recording cut short (a full disk) declares records it could not write.
        c.Note(("The file header declares " + RecordCountText(declared) +
                " records,\nbut the file holds only " + RecordCountText(present) +
                ".\nThe recording may have been cut short (disk full?).\nOnly the records "
                "present can be loaded.")
                   .c_str());
        return present;
    }
    return declared;
}

struct T3Results {
    int syncRate = 0;
    int inputRates[kModelInputChannels] = {};
    int stopAfter = 0;
    int stopReason = 0;
    int64_t records = 0;
    int warnings = 0;
};

// A recording that never ended has no results in its header, only what the run's start
// wrote there: the stop-after time of the run before, stop reason -1. Its length is
// the time of its last record, in sync periods of the sync rate the header holds (the
// last one measured before the run); its stop is unknown, and no warning was seen.
void TakeResultsOfTheRecords(FileReadContext& c, T3Results& t) {
    t.stopAfter = 0;
    t.stopReason = kStopUnsetError;
    t.warnings = 0;
    std::string length = "\nIts length is unknown: no sync rate was measured before it.";
    uint64_t syncs = 0;
    if (t.syncRate > 0 && T3FileEndSyncs(c.file, c.headerLength, t.records, syncs)) {
        const double periodPs = std::floor(1e12 / t.syncRate);
        const double ms = std::floor(static_cast<double>(syncs) * periodPs * 1e-9);
        t.stopAfter = ms < 2147483647.0 ? static_cast<int>(ms) : 2147483647;
        length = "\nIts length, " + RecordCountText(t.stopAfter) +
                 " ms, is taken from the time of its last record.";
    }
    c.Note(("This recording is incomplete: it did not end normally\n(the program may "
            "have been ended during the measurement).\nThe file holds " +
            RecordCountText(t.records) + " records; they can be loaded." + length)
               .c_str());
}

T3Results ReadResults(FileReadContext& c) {
    const FileTagGetters& g = c.get;
    T3Results t;
    double globalResolution = 0;
    g.ReadTagDouble(TAGROW_MeasDesc_GlobalResolution, -1, globalResolution);
    g.ReadTagInt(TAGROW_TTResult_SyncRate, -1, t.syncRate);
    for (int i = 0; i < c.stage.numInputChannels; ++i) {
        g.ReadTagInt(TAGROW_TTResult_InputRate, i, t.inputRates[i]);
    }
    g.ReadTagInt(TAGROW_TTResult_StopAfter, -1, t.stopAfter);
    g.ReadTagInt(TAGROW_TTResult_StopReason, -1, t.stopReason);
    g.ReadTagInt64(TAGROW_TTResult_NumberOfRecords, -1, t.records);
    t.records = RecordsToLoad(c, t.records);
    g.ReadTagInt(TAGROW_TTResult_MDescWarningFlags, -1, t.warnings, false);
    if (c.incompleteRecording) TakeResultsOfTheRecords(c, t);
    c.stage.tttrSyncRate = t.syncRate;
    c.stage.tttrElapsed = t.stopAfter;
    return t;
}

void PrepareCurves(FileReadContext& c, const T3Results& t) {
    FileLoadStage& s = c.stage;
    s.numCurves = s.numInputChannels;
    for (int i = 0; i < s.numInputChannels; ++i) {
        if (s.NewBuffer(i, true) == nullptr) RefuseLoad("Not enough memory.");
        CurveRecord& r = s.curves[static_cast<size_t>(i)];
        r = CurveRecord{};
        r.channelIndex = i;
        r.inputRate = t.inputRates[i];
        r.hardware = s.hw;
        r.channel = s.inputs[i];
        r.resolution = s.resolution;
        r.mode = s.measMode;
        r.subMode = s.subMode;
        r.binning = s.binning;
        r.offset = s.offset;
        r.acquisitionTime = s.acqTime;
        r.stopReason = t.stopReason;
        r.syncRate = t.syncRate;
        r.warnings = t.warnings;
        s.rawDataGuid[static_cast<size_t>(i)] = c.fileGuid;
    }
    s.subMode = kSubModeIntegration;
    s.tttrSourceData = 1;
}

// The range the user picks; false when the choice was cancelled.
bool ChooseRange(FileReadContext& c, int64_t records, uint64_t& from, uint64_t& to) {
    T3Range range = T3RangeDefaults(static_cast<double>(records));
    const ModelServices& services = c.model.Services();
    if (services.chooseT3Range && !services.chooseT3Range(range.records, range.from, range.to)) {
        return false;
    }
    if (!std::isfinite(range.from) || !std::isfinite(range.to)) return false;
    const double last = static_cast<double>(records - 1);
    double f = std::floor(std::min(std::max(range.from, 0.0), last));
    double e = std::floor(std::min(std::max(range.to, 0.0), last));
    from = static_cast<uint64_t>(f);
    to = static_cast<uint64_t>(std::max(e, f));
    return true;
}

// When the user cancels it the curves stay empty and not valid, as after a Cancel of
// the range: the load ends with the file's settings.
void Histogram(FileReadContext& c, const T3Results& t, uint64_t from, uint64_t to) {
    FileLoadStage& s = c.stage;
    T3HistogramSetup setup;
    setup.channels = s.numInputChannels;
    for (int i = 0; i < s.numInputChannels; ++i)
        setup.counts[i] = s.buffers[static_cast<size_t>(i)].get();
    T3HistogramState state;
    // A file of many gigabytes takes long: the user sees how far it is and may stop.
    const ModelServices& services = c.model.Services();
    std::unique_ptr<LoadProgress> progress =
        services.beginLoadProgress ? services.beginLoadProgress() : nullptr;
    T3Progress advance;
    if (progress)
        advance = [&progress](uint64_t done, uint64_t total) {
            return progress->Advance(done, total);
        };
    switch (HistogramT3File(c.file, c.headerLength, from, to, setup, state, advance)) {
        case T3Status::Ok:
            break;
        case T3Status::SeekFailed:
            RefuseLoad("Seek to start position failed. Aborted.");
        case T3Status::ShortRead:
            RefuseLoad("Unexpected end of file. Aborted.");
        case T3Status::IllegalChannel:
            RefuseLoad("\nIllegal Channel. File may be corrupt.");
        case T3Status::Cancelled:
            for (int i = 0; i < s.numInputChannels; ++i) s.NewBuffer(i, true);
            return;
    }
    s.curBlock = 0;
    for (int j = 0; j < kDisplayTraces; ++j)
        s.traceMap[j] = TraceMapEntry{j, j < s.numInputChannels};
    for (int i = 0; i < s.numInputChannels; ++i) {
        CurveRecord& r = s.curves[static_cast<size_t>(i)];
        r.numberOfBins = kHistogramBins;
        r.stopAfter = t.stopAfter;
        r.integralCount = state.integral[i];
        if (t.stopAfter > 0) r.histCountRate = T3CountRate(state, i, s.resolution, t.syncRate);
        s.blockValid[i] = 1;
    }
}

}  // namespace

void ReadT3Records(FileReadContext& c) {
    int64_t type = 0;
    c.get.ReadTagInt64(TAGROW_TTResultFormat_TTTRRecType, -1, type);
    if (type != kRecTypeGenericT3) RefuseLoad("Unexpected TTTR record type, aborted.");
    ReadMarkersAndFilter(c);
    T3Results t = ReadResults(c);
    PrepareCurves(c, t);
    uint64_t from = 0, to = 0;
    if (!ChooseRange(c, t.records, from, to)) return;  // settings only
    Histogram(c, t, from, to);
}
