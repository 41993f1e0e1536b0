#pragma once
// The logic of the time-tagged mode dialog without its window: START with its checks
// and the numbered file name, the 500 ms tick of a run and of the idle dialog, the
// warnings, STOP, EXIT and the wait for the run's threads. The dialog passes its
// controls and boxes as a TTTRRunUi; the filtered and correlating dialogs extend it
// through the TTTRRunHooks.

#include <ctime>
#include <functional>
#include <string>

#include "stop_reason.h"
#include "tttr_run_texts.h"

class CHistogram;
class InstrumentApi;

// What the session needs of the dialog's window.
class TTTRRunUi {
  public:
    virtual ~TTTRRunUi() = default;
    virtual void ShowMessage(const std::string& text) = 0;
    virtual bool AskOkCancel(const std::string& text) = 0;
    virtual void SetStatus(const std::string& text) = 0;
    // Radios, acquisition time and its spin, Browse.
    virtual void EnableSettings(bool on) = 0;
    virtual void EnableStart(bool on) = 0;
    virtual void EnableStop(bool on) = 0;
    // The end of a run: EXIT becomes the default button, STOP loses that style.
    virtual void MakeExitDefault() = 0;
    virtual void FocusApply() = 0;
    virtual void ShowFileLabel(const std::string& text, bool exists) = 0;
    virtual void ShowRecords(const std::string& text) = 0;
    virtual void ShowElapsed(const std::string& text) = 0;
    // Rate read-outs; channel < 0 is the sync rate.
    virtual void ShowRate(int channel, const std::string& text) = 0;
    virtual void ShowWarningIcon(bool on) = 0;
    virtual void StopTimer() = 0;
    // Closes the dialog: the last step of its cancel path.
    virtual void CloseDialog() = 0;
    // Leaves the dialog through its cancel path, as EXIT does, so that the variants'
    // own steps come first (the correlator asks to save unsaved results, the filter
    // test ends). The error paths of the idle and run ticks take it.
    virtual void CancelDialog() = 0;
    // Runs the window's pending messages (while the session waits for threads).
    virtual void PumpMessages() = 0;
};

// The hooks through which the dialog's variants extend a run. PrepareRun runs at START
// before the file opens (0 refuses the start; TTTRRunSession::PrepareRun is the plain
// dialog's); the ticks come every 500 ms.
class TTTRRunHooks {
  public:
    virtual int PrepareRun() = 0;
    virtual void OnIdleTick() {}
    virtual void OnRunStarted() {}
    virtual void OnRunTick(unsigned /*ticks*/) {}
    virtual void OnRunStopped() {}

  protected:
    ~TTTRRunHooks() = default;
};

class TTTRRunSession {
  public:
    // hooks: null for none (the plain dialog's run).
    TTTRRunSession(CHistogram& model, TTTRRunUi& ui, TTTRRunHooks* hooks = nullptr);

    // Dialog values (set before START and by the controls).
    float acquisitionTime = 10;  // s
    int mode = 2;
    std::string title = "default";
    std::string folder;
    std::string extension = "btu";
    int warnOverwrite = 1;
    int appendNumbers = 0;
    // Wall clock (seconds); null: std::time.
    std::time_t (*clock)() = nullptr;

    // Path from folder, title and the extension "btu"; the label with its colour.
    void MakeDefaultFileName(bool resetTitle);
    const std::string& path() const { return m_path; }
    bool fileExists() const { return m_fileExists; }
    const std::string& warningsText() const { return m_warningsText; }
    // The sync rate of the idle ticks, 0 until two of them have run.
    double idleSyncRate() const { return m_idleSyncRate; }

    void OnStart();
    void OnTimer();
    void OnStop();
    // EXIT, the close box and the error paths: the run ends first.
    void OnCancel();
    void WaitWorkerExit();
    int UpdateWarnings();

    // The plain dialog's preparation of a run: the correlator feed off.
    int PrepareRun();

  protected:
    CHistogram& m_model;
    TTTRRunUi& m_ui;
    TTTRRunHooks* m_hooks;

  private:
    void EndStartEarly();
    void RunTick();
    void IdleTick();
    void FinishRun();
    void ReportEngineError(int code);
    // An engine error that came from the loss of the instrument: true when the program
    // found the instrument gone and has told the user so.
    bool InstrumentLostInRun(int code);
    // Tells where recordings of the folder lie that never ended normally (a killed
    // program's): once, at the dialog's first idle tick, when it is on the screen.
    void TellIncompleteRecordings();
    // Tells where the run's records are when its file could not be renamed to the
    // target (they stay under its temporary name).
    void TellUnplacedRecording();
    std::time_t Now() const;
    InstrumentApi* Api() const;

    std::string m_path;
    bool m_fileExists = false;
    std::string m_warningsText;
    unsigned m_ticks = 0;
    int m_idleTicks = 0;
    double m_idleSyncRate = 0;
    int m_idleChannelRates[kModelInputChannels] = {};  // read with m_idleSyncRate
    std::time_t m_startTime = 0;
    RunRateMeans m_means;
    bool m_inTick = false;  // a box of this tick is up: later ticks wait
    bool m_lookedForIncomplete = false;
};

// The texts of the dialog.
extern const char kStatusReady[];
extern const char kStatusCollecting[];
extern const char kStatusDone[];
extern const char kStatusStopped[];
extern const char kStatusSyncMissing[];
extern const char kStatusCheckWarnings[];
extern const char kRefClockLostIdleText[];
