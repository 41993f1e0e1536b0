#pragma once
// The main view's run control: the measurement and idle timers, Start and Stop with
// their checks and messages, the per-tick sequence of every sub-mode, the end of a
// run, the warning icon, the enabling of commands and the status text. Portable: it
// works on the data model and reaches windows and the sequencer through interfaces.
//
// Every end of a run passes EndRun: the model's StopMeasurement (the computer may
// sleep again, the instrument stops while usable), the curves of this run finished
// where the end allows it, the SEQ step state cleared and the panels enabled again.

#include <string>

#include "histogram.h"
#include "run_control_ui.h"
#include "sequencer.h"

// Command ids of the menu, tool bar and accelerators.
enum RunCommand : int {
    kCmdControlPanel = 32774,
    kCmdControlPanelBar = 32803,
    kCmdStart = 32779,
    kCmdStop = 32780,
    kCmdGeneralSettings = 32792,
    kCmdTTTRMode = 32794,
    kCmdDataCursor = 32798,
    kCmdSeqConfig = 32799,
    kCmdTTTRCorrelation = 32810,
    kCmdFilteredTTTR = 32811,
    kCmdRequestSupport = 32818,
    kCmdCheckUpdates = 32819,
    kCmdFileNew = 57600,
    kCmdFileOpen = 57601,
    kCmdFileSave = 57603,
    kCmdFileSaveAs = 57604,
    kCmdFilePrint = 57607,
    kCmdFilePrintPreview = 57609,
    kCmdFileMruFirst = 57616,  // the recent-file entries
    kCmdFileMruLast = 57631,
    kCmdEditCopy = 57634,
};

// Read-out controls of the view that the idle timer writes.
constexpr int kSyncReadout = 1038;
constexpr int kInputReadout = 1036;

// The view's window timers.
constexpr int kMeasurementTimer = 0;
constexpr int kIdleTimer = 1;

class RunControl {
  public:
    RunControl(CHistogram& model, RunControlUi& ui, Sequencer& sequencer);

    // CTessarinView::StartTimer: false when no timer was set (no instrument, or the
    // system refused; a refusal is shown and leaves the instrument unusable).
    bool StartTimer(int id, int periodMs);
    void KillTimers();
    void OnStartMeasurement();
    void OnStopMeasurement();
    // A run ended by Stop whose end of measurement the next tick performs.
    bool EndPending() const { return !running && (m_runOpen || seqStepMeasuring); }
    // Performs that end now, through the tick, before anything else takes the
    // instrument or the curves (a start, a block change, a time-tagged dialog, another
    // file). False when it cannot run now (a box of a tick is open): the caller then
    // does nothing.
    bool EndStoppedRun();
    void OnTimer(int id);
    void UpdateWarningIcon();
    void ReconfigureHardware();
    void OnClose();
    // The main frame's reaction to the instrument's removal.
    void OnDeviceRemoved();

    // 1 enabled, 0 disabled, -1 not a command of the view's run control. A document
    // "has data" when it was opened from or saved to a file or is modified.
    int CommandEnabled(int id, bool documentHasData) const;
    // Status pane text while not running; null while running (the run's texts stay).
    // Also enables the control panel's mode box only while not running.
    const char* OnUpdateStatusReady();
    // A file dropped on the program: refused with a message while running.
    bool AcceptDroppedFile();

    int DisplayPeriod() const;

    int running = 0;
    int seqStepMeasuring = 0;
    int warningsPresent = 0;

  private:
    enum class End {
        Normal,        // Stop, completion, sequence end: timer 0 only
        Failure,       // flags, counting time or a start failed: instrument unusable
        PollFailure,   // histograms unreadable: nothing finished
        NotStarted,    // a start that did not happen (memory, no timer)
        TimerRefused,  // the system refused the measurement timer
        Removal,       // the instrument was removed
        ViewClose,     // the view goes
    };
    void EndRun(End how, int failureReason = 0);
    void RestoreAfterRun();
    bool CheckStart();
    bool CheckSeqStart();
    bool StartAcquisition();
    bool CheckFlags();
    void MeasurementTick();
    void IdleTick();
    bool OscilloscopeTick();
    bool IntegrationTick();
    bool SeqTick();
    bool SeqWaitingStep();
    bool SeqMeasuringStep();
    bool CtcDone(int* done);
    bool Poll();
    bool PollStoppedRun();
    bool Restart();
    void SeqFailed(int index, const std::string& text);
    void SetStatus(const char* format, int a, int b = 0);

    CHistogram& m_model;
    RunControlUi& m_ui;
    Sequencer& m_seq;
    bool m_inTick = false;
    bool m_runOpen = false;  // from Start until the end of the run
};
