#pragma once
// CHistogram: the single measurement data model of the acquisition program. The
// document holds one for its whole life. It keeps the header texts, the live
// instrument settings, 512 curve memories with their count buffers, 16 display
// traces, the live values of a measurement, the state of a time-tagged recording
// and the copy of all profile values.
//
// Callers read and write the fields directly; the fields of one concern form a record
// (the measurement description, the display settings, the SEQ/TRES data set, the
// instrument values, the document state, a time-tagged run, ...). The instrument
// control and the plot add their operations to this class in files of their own. The
// measurement files (measurement_files.h) and the start of a time-tagged recording
// (tttr_recorder.h) are free functions of the folders that own them, so this header
// declares nothing that is implemented above it.

#include <array>
#include <cstdint>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "model_records.h"
#include "model_services.h"
#include "profile_settings.h"
#include "settings_environment.h"
#include "tttr_run_state.h"

class CArchive;
class PlotCanvas;
struct CanvasRect;

// Start, step and stop of one parameter of a SEQ or TRES data set.
struct MeasurementParameter {
    double start;
    double step;
    double stop;
};

// Live values of a running histogram measurement.
struct LiveMeasurement {
    std::time_t startTime;
    int64_t totals[kModelInputChannels];
    int prevElapsed;  // ms
    int elapsed;      // ms
    int secondsToGo;
    int syncRate;
    int inputRates[kModelInputChannels];
    int histCountRates[kModelInputChannels];
    uint32_t peakCount[kModelInputChannels];
    int peakBin[kModelInputChannels];
    float peakTime[kModelInputChannels];  // ns
    float fwhm[kModelInputChannels];      // ns
    int flags;                            // FLAG_ bits of the last flags read
    int warnings;                         // WARNING_ bits accumulated since the start
};

// The description of the current data's measurement: what a histogram file stores
// of how its curves are measured, and the acquisition settings of the next one.
struct MeasurementDescription {
    int numCurves = 0;      // curves that hold data (filled by the file writer)
    int bitsPerBin = 0;     // 32
    int curBlock = 0;       // first block that the next measurement fills
    int measMode = 0;       // MeasurementMode: kMeasModeInteractive
    int subMode = 0;        // HistogramSubMode
    int binning = 0;        // binning code
    double resolution = 0;  // ps
    int offset = 0;         // ns
    int acqTime = 0;        // ms
    uint32_t stopCount = 0;
    int stopOnOverflow = 0;
    int restart = 0;
};

// How the curves are shown: the axes, the display traces with their blocks and
// colours, the histogram channels of the time axis and the plot's drawing.
struct DisplaySettings {
    int countAxisLog = 0;
    uint32_t timeAxisFrom = 0;  // ns, up to 2,200,000,000
    uint32_t timeAxisTo = 0;    // ns, up to 2,200,000,000
    uint32_t countAxisFrom = 0;
    uint32_t countAxisTo = 0;
    TraceMapEntry traceMap[kDisplayTraces] = {};
    uint32_t traceColors[kDisplayTraces] = {};  // 0x00BBGGRR
    int firstChannel = 0;                       // channel window of the time axis
    int lastChannel = 0;
    int plotRefresh = 0;  // the plot must be rebuilt
    int drawMode = 0;     // 1 lines, 0 stairs
};

// The parameters of a SEQ or TRES data set. Whenever either flag is set, a
// measurement and its polling handle one curve only.
struct ParameterDataSet {
    MeasurementParameter params[3] = {};
    int tresData = 0;
    int seqData = 0;
    std::string paramDeviceName;
    // What a SEQ data set carries into its file (seqData set): the sequencer values
    // of the run that measured it, or of the file it came from. The live settings
    // (CHistogram::m_seq) stay the user's: a loaded file never changes what the
    // sequencer runs.
    SeqDataSet sequencer;
};

// What the program knows of the open instrument and keeps for its control.
struct InstrumentValues {
    int hardwareActive = 0;
    int openAttemptFinished = 0;
    // 1 from the loss of the instrument (told to the user) until an open makes an
    // instrument ready again.
    int instrumentLost = 0;
    int numInputChannels = 0;  // 1..2
    int histLen = 0;           // 65,536
    int numBinningSteps = 0;
    double resolutionTable[kResolutionSteps] = {};  // ps per binning code
    int features = 0;                               // FEATURE_ bits
    int refClockSource = 0;                         // REFSRC_ value
    int trigOutAlways = 0;
    int trigOutWhileMeasuring = 0;
    // Keep-awake request held; library code of the last failed poll.
    int keepAwakeHeld = 0;
    int lastPollError = 0;
};

// What the document's new, open and save keep in the model about the current data.
struct DocumentState {
    int fileKind = 0;        // 1 time-tagged, 2 histogram
    int resetDone = 0;       // ResetForNewDocument ran at least once
    int tttrSourceData = 0;  // the data were histogrammed from a time-tagged file
};

class CHistogram {
  public:
    static constexpr const char* kRuntimeClassName = "CHistogram";
    static constexpr int kSchema = 1;
    // Values that display points outside the valid range report.
    static constexpr int kBeforeFirstPoint = -10000;
    static constexpr int kAfterLastPoint = -30000;

    // Construction with the program's services (DefaultModelServices()).
    CHistogram();
    explicit CHistogram(const ModelServices& services);
    virtual ~CHistogram();
    CHistogram(const CHistogram&) = delete;
    CHistogram& operator=(const CHistogram&) = delete;

    // Dynamic creation: a new model, or nothing when memory runs out.
    static std::unique_ptr<CHistogram> CreateObject();
    virtual const char* GetRuntimeClassName() const { return kRuntimeClassName; }
    // Nothing is stored through an archive: files are written by the file code.
    virtual void Serialize(CArchive& archive);

    // Reset of the current data for a new or to-be-loaded document.
    void ResetForNewDocument();
    // A SEQ run begins a new SEQ data set: it carries the live sequencer settings it
    // runs with.
    void BeginSeqDataSet();
    // A time-tagged run records with the marker settings of the profile (the General
    // Settings); its header says which.
    void TakeRunMarkersFromProfile();
    // Makes the next ResetForNewDocument in the process the first one, which copies
    // the profile values into the live settings (set at start-up).
    static void SetFirstResetPending(bool pending);
    static bool IsFirstResetPending();

    // Profile values: read once at construction, written on exit.
    void LoadSettings();
    int SaveSettings();  // 1 when every value was written, 0 at the first failure

    // Display buffers (trace 0..15; index = point index).
    DisplayPoint GetDisplayPoint(int trace, int index) const;
    int GetDisplayFirst(int trace) const;
    int GetDisplayEnd(int trace) const;
    int GetDisplayCount(int index, int trace) const;
    float GetDisplayTime(int index, int trace) const;
    DisplayCurveBuffer& DisplayBuffer(int trace) { return m_displayBuffers[trace]; }
    const DisplayCurveBuffer& DisplayBuffer(int trace) const { return m_displayBuffers[trace]; }
    // Display traces mapped to a block that holds a valid curve (shown or not).
    int CountVisibleCurves() const;

    // Count buffer of a block (65,536 counts), or null while the block has none.
    uint32_t* CountBuffer(int block) { return m_countBuffers[block].get(); }
    const uint32_t* CountBuffer(int block) const { return m_countBuffers[block].get(); }
    // The block's count buffer, allocated and zeroed when it has none yet; null when
    // memory runs out. Kept until the model goes.
    uint32_t* AllocateCountBuffer(int block);

    const ModelServices& Services() const { return m_services; }

    // Instrument control (control/): settings, measurement and read-out through the
    // library. Channel 0 is the sync input, channel k input k - 1. Setters return the
    // first failing library code or 0.
    int ApplyTriggerSettings(int channel);
    int ApplyChannelOffset(int channel);
    int ApplyDeadTime(int channel);
    void ApplyInputSettings(int mode);
    void ApplySyncDivider();
    void ApplyInputHysteresis();
    void ApplyBinningAndOffset();
    void ClearHistogramMemory();
    void ClearBeforeStart();
    void ApplyStopOverflow();
    void UpdateTriggerOutput();
    void UpdateTriggerOutputFor(int running);
    int SetupTTTRMode(int mode);
    void ApplySettingsToHardware();
    // 0 started; kStartNoMemory or kStartNoInstrument: nothing started; else the library code.
    int StartMeasurement();
    int StopMeasurement();  // 0 or the failing library code
    void GetRates(int* sync, int* channel1, int* channel2);
    int GetFlags(int* flags);
    int IsCtcDone();       // 1 time over, 0 still counting, < 0 the failing library code
    int PollHistograms();  // 0, kPollElapsedFailed, kPollHistogramsFailed, kPollRatesFailed
    void FinishCurves(int failureReason = 0);
    // The user ended the measurement (Stop, a block change): the integrating and SEQ
    // curves being measured get StopReason 1; the oscilloscope's keep the last
    // complete acquisition as it was.
    void MarkUserStop();
    std::string GetWarningsText();
    void ReportApiError(int code);
    // A library failure that may mean the instrument is gone: true when it was (the
    // program then tells the loss), false when the failure is still to be reported.
    bool TakeInstrumentLoss(int code);
    int CurveCount() const;  // curves one measurement records
    static constexpr int kStartNoMemory = 1;
    static constexpr int kStartNoInstrument = 2;
    static constexpr int kPollElapsedFailed = -101;
    static constexpr int kPollHistogramsFailed = -102;
    static constexpr int kPollRatesFailed = -104;

    // Plot of the shown display traces (plot/): outer rectangle = the whole drawing
    // area, plot rectangle = the frame of the curves. On screen it fills the display
    // buffers; on paper it leaves them alone.
    void DrawPlot(PlotCanvas& dc, const CanvasRect& outer, const CanvasRect& plot, int penWidth,
                  int printing, int legend);
    // Tab-separated text of the shown valid curves: characters written, 0 when nothing
    // was written, at least the buffer size when the text did not fit.
    int FormatAsciiHistogram(char* buffer, int bufferSize, int allChannels);

    // Puts buffer in the block's place and hands back the block's previous one, so a
    // loaded file's counts move in without a copy.
    std::unique_ptr<uint32_t[]> ExchangeCountBuffer(int block, std::unique_ptr<uint32_t[]> buffer);

    // owning document (not owned)
    ModelDocument* m_pDocument = nullptr;
    FileHeaderInfo m_header{};
    MeasurementDescription m_meas;
    DisplaySettings m_display;
    ParameterDataSet m_dataSet;
    // identity and live hardware settings; live input channel settings (index = input
    // channel)
    HardwareSettings m_hw{};
    InputChannelSettings m_inputs[kModelInputChannels] = {};
    // per memory block: its record, its raw-data identifier, whether it holds a
    // finished or loaded curve, whether it received counts since the last
    // ClearBeforeStart
    std::vector<CurveRecord> m_curves;
    std::vector<std::string> m_rawDataGuid;
    int m_blockValid[kCurveBlocks] = {};
    int m_blockHasRunData[kCurveBlocks] = {};
    InstrumentValues m_instrument;
    LiveMeasurement m_live{};
    TTTRRunState m_tttr;
    ContModeState m_cont;
    DocumentState m_docState;
    // live sequencer settings
    SeqSettings m_seq;
    // copy of the profile values, and the virtual screen they were checked against
    ProfileSettings m_profile;
    ScreenSize m_virtualScreen;

  private:
    void InitialiseModel();
    void CopyProfileIntoLiveSettings();
    std::time_t Now() const;
    void KeepPoll(int elapsed, int syncRate, const int (&inputRates)[kModelInputChannels]);

    ModelServices m_services;
    // count buffers, allocated on the first measurement into a block
    std::array<std::unique_ptr<uint32_t[]>, kCurveBlocks> m_countBuffers;
    // the 16 display buffers, one allocation
    std::unique_ptr<DisplayCurveBuffer[]> m_displayBuffers;
};

// Default colours of the display traces (0x00BBGGRR).
extern const uint32_t kDefaultTraceColors[kDisplayTraces];
