#pragma once
// The records of the measurement data model that other parts of the program share:
// hardware and channel settings, curve records, the trace map, the display buffers,
// the header texts and the sequencer settings.

#include <cstddef>
#include <cstdint>
#include <string>

#include "channel_settings.h"
#include "ts770lib.h"

// Limits of the model.
constexpr int kModelInputChannels = MAXINPCHAN;  // input channels the program handles
constexpr int kCurveBlocks = 512;                // curve memories (memory blocks)
constexpr int kDisplayTraces = 16;               // display traces
constexpr int kHistogramBins = 65536;            // bins of every curve the program records
constexpr int kResolutionSteps = MAXBINSTEPS;    // entries of the resolution table
constexpr int kMarkers = 4;                      // marker inputs
constexpr IntRange kCurveBlockRange{0, kCurveBlocks - 1};

struct SyncSettings {
    int divider;  // 1, 2, 4 or 8
    InputChannelSettings input;
};

// Identity of the open instrument and its live instrument-wide settings; copied
// into every curve record when its measurement starts.
struct HardwareSettings {
    char model[24];
    char partNumber[8];
    char version[8];
    int serialNumber;
    int features;              // FEATURE_ bits
    double baseResolution;     // ps
    uint64_t inputEnableMask;  // bit n: input channel n enabled
    int numInputChannels;
    int refClockSource;       // REFSRC_ value
    int externalDevices;      // always 0
    int inputHysteresis;      // code 0 or 1
    int markerSettings;       // bits 0-3 rising edge, bits 8-11 enable of markers 1-4
    int triggerOutputPeriod;  // ns
    int triggerOutputOn;
    SyncSettings sync;
    uint64_t filterUseMask;
    uint64_t filterPassMask;
    int filterUseSync;
    int filterPassSync;
    int filterInverse;
    int filterEnable;
    int filterTimeRange;  // ps
    int filterMatchCount;
};

// Measurement modes, as the model, curve records and files store them (int): the
// library's modes, and the continuous mode that files may carry.
enum MeasurementMode : int {
    kMeasModeInteractive = MODE_HIST,  // histogram measurements of the program
    kMeasModeContinuous = 1,
    kMeasModeT2 = MODE_T2,
    kMeasModeT3 = MODE_T3,
};

// Sub-modes of a histogram measurement (the model's sub-mode, a curve record's, the
// profile's). TRES is only ever read from files; the program runs the other three.
enum HistogramSubMode : int {
    kSubModeOscilloscope = 0,
    kSubModeIntegration = 1,
    kSubModeTres = 2,
    kSubModeSeq = 3,
};

// Sub-modes of a time-tagged (T2, T3) and of a continuous-mode record.
enum TimeTaggedSubMode : int { kSubModeTimed = 0, kSubModeImaging = 3 };
enum ContinuousSubMode : int { kSubModeInternalClock = 0, kSubModeExternalClock = 1 };

// The record of one memory block. All zero after a reset.
struct CurveRecord {
    uint32_t timeOfRecording;  // seconds since 1970 at the start
    HardwareSettings hardware;
    InputChannelSettings channel;
    int channelIndex;  // 0-based input channel of this curve
    int mode;          // MeasurementMode; kMeasModeInteractive for the program's own
    int subMode;       // HistogramSubMode (or the sub-mode of mode, from a file)
    int binning;          // binning code; the factor is 2^binning
    double resolution;    // bin width, ps
    int offset;           // ns
    int acquisitionTime;  // ms
    int stopAfter;        // ms the measurement ran
    int stopReason;       // StopReason
    int warnings;         // WARNING_ bits
    double parameterValues[3];
    int syncRate;
    int inputRate;
    int histCountRate;
    int64_t integralCount;
    int numberOfBins;
};

struct TraceMapEntry {
    int block;  // memory block shown by the display trace (0..511)
    int shown;  // 0/1
};

struct DisplayPoint {
    int x;
    int y;
};

// Plot buffer of one display trace: filled by the plot renderer, read by the cursor.
struct DisplayCurveBuffer {
    DisplayPoint points[kHistogramBins];
    int counts[kHistogramBins];
    float times[kHistogramBins];
    int first;  // index of the first valid point
    int count;  // number of valid points
};

// Header texts of the current data; fixed-size, zero-terminated within their size.
struct FileHeaderInfo {
    char productName[16];
    char contentVersion[6];
    char creatorName[24];
    char creatorVersion[12];
    char creationTime[18];
    char comment[256];
};

// The sequencer's settings (live copy in the model, a second one in ProfileSettings).
struct SeqSettings {
    int nCycles = 0;
    int pause = 0;  // ms
    std::string executablePath;
    int runExecutable = 0;
    int hideWindow = 0;
    int p2Value = 0;
    std::string p2Name;
    std::string p2Unit;
    std::string p3Name;
    std::string p3Unit;
};

// The sequencer values that a SEQ data set stores in its file, and the number of sweep
// parameters each of its curves carries (1, or 3 when a program ran between steps).
// The names, units and auxiliary value of parameters 2 and 3 are the data set's, too:
// the ones its run recorded with, or those of the file it came from.
struct SeqDataSet {
    int nCycles = 0;
    int pause = 0;  // ms
    int runExecutable = 0;
    int hideWindow = 0;
    std::string executablePath;
    int parameters = 1;
    int p2Value = 0;
    std::string p2Name;
    std::string p2Unit;
    std::string p3Name;
    std::string p3Unit;
};

// Copies text into a fixed field, cut to fit and always terminated; the rest of the
// field is zeroed so no stale bytes are written into files.
template <std::size_t N>
void CopyFixedText(char (&field)[N], const char* text) {
    std::size_t i = 0;
    if (text != nullptr) {
        for (; i + 1 < N && text[i] != '\0'; ++i) field[i] = text[i];
    }
    for (; i < N; ++i) field[i] = '\0';
}
