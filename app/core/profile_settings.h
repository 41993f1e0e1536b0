#pragma once
// ProfileSettings: the model's copy of every profile value that CHistogram loads at
// construction and saves on exit. Field names follow the profile keys.

#include <cstddef>
#include <cstdint>
#include <string>

#include "model_records.h"

// Longest texts taken from the profile; longer stored texts are cut on load.
constexpr std::size_t kMaxProfileFolderLength = 259;    // a folder (MAX_PATH - 1)
constexpr std::size_t kMaxProfileExePathLength = 3999;  // the sequencer's program path
constexpr std::size_t kMaxProfileNameLength = 255;      // a parameter name or unit
// Trace-map entries written to the profile (display traces 0..7).
constexpr int kSavedTraceMapEntries = 8;

struct ProfileSettings {
    // "Display"
    int dispRate = 0;  // ms
    int drawMode = 0;  // 1 lines, 0 stairs
    // main window as saved (the loaded values go to MainWindowPlacement)
    int windowLeft = 0;
    int windowWidth = 0;
    int windowTop = 0;
    int windowHeight = 0;
    int cPanOpen = 0;
    int axisPanOpen = 0;
    // "FileLoadSave"
    std::string lastPath;
    int promptOverwrite = 0;
    int grid = 0;
    std::string lastPathContMode;
    std::string lastPathTTTRMode;
    // "ControlPanel": the sync input and the input channels (index = 0-based input
    // channel); keys "Sync<field>" and "Inp<field><channel>"
    int syncDivider = 0;
    InputChannelSettings syncInput = {};
    InputChannelSettings inputs[kModelInputChannels] = {};
    // "ControlPanel": acquisition
    int acqResol = 0;  // binning code
    int acqBlock = 0;
    int acqOffset = 0;  // ns
    int acqMode = 0;    // sub-mode
    int acqTacq = 0;    // ms
    int acqRestart = 0;
    int acqStopOFlow = 0;
    uint32_t acqStopAt = 0;
    // "AxisPanel"
    uint32_t tAxisMin = 0;  // ns
    uint32_t tAxisMax = 0;  // ns
    uint32_t cAxisMin = 0;
    uint32_t cAxisMax = 0;
    int cAxisLinLog = 0;  // 1 logarithmic
    // "ControlPanel": clock and hysteresis
    int refClockSource = 0;
    int inputHysteresis = 0;
    // "ContMode"
    int mm1Tacq = 0;
    int noOfBlocks = 0;
    int clockSource = 0;
    // "TTTRMode"
    int tttrTacq = 0;  // ms
    int tttrMeasMode = 0;
    int tttrSubMode = 0;
    int tttrMarkerEdge[kMarkers] = {};
    int tttrMarkerEnable[kMarkers] = {};
    int tttrMarkerHoldoff = 0;  // ns
    // "TTTRFiltered"
    uint64_t filtUseMask = 0;
    uint64_t filtPassMask = 0;
    int filtUseSync = 0;
    int filtPassSync = 0;
    int filtInvertedLogic = 0;
    int filtEnableFilter = 0;
    int filtTimeRange = 0;  // ps
    int filtMatchCount = 0;
    // "SeqMode"
    SeqSettings seq;
    // "Warnings"
    uint32_t warningsMask = 0;
    // "ControlPanel": trigger output period, ns
    int trigOutP = 0;
    // "TraceMap": the value written last as CurveShow; the views reset it to 0 when
    // they take the trace map from its dialog
    int curveShow = 0;
    // "TraceMap": the block each of the first display traces shows, as written last
    int curveMapTo[kSavedTraceMapEntries] = {};
};
