// START, the ticks, STOP and EXIT of the time-tagged mode dialog.
#include "tttr_run_session.h"

#include <cmath>
#include <set>

#include "control_access.h"
#include "histogram.h"
#include "incomplete_recording.h"
#include "measurement_files.h"
#include "recording_file.h"
#include "shorten_exponent.h"
#include "ts770lib.h"
#include "tttr_engine_error.h"
#include "tttr_recorder.h"

const char kStatusReady[] = "ready to start";
const char kStatusCollecting[] = "collecting data";
const char kStatusDone[] = "done";
const char kStatusStopped[] = "stopped";
const char kStatusSyncMissing[] = "SYNC MISSING OR TOO SLOW!";
const char kStatusCheckWarnings[] = "     CHECK WARNINGS    -->";
const char kRefClockLostIdleText[] =
    "The external reference clock was lost. \nThe software must be restarted \nwhen the clock "
    "is restored.";

TTTRRunSession::TTTRRunSession(CHistogram& model, TTTRRunUi& ui, TTTRRunHooks* hooks)
    : m_model(model), m_ui(ui), m_hooks(hooks) {
    // The ring is made ready while the user sets up the run, not after START while the
    // dialog's clock runs and the instrument has not started.
    PrepareTTTRRing();
}

std::time_t TTTRRunSession::Now() const {
    return clock != nullptr ? clock() : std::time(nullptr);
}

namespace {

// The incomplete recordings the user has been told of: each once a program run (the
// dialog opens often, the files stay until the user deals with them). The
// user-interface thread alone uses it.
std::set<std::string>& ToldIncompleteRecordings() {
    static std::set<std::string> told;
    return told;
}

}  // namespace

InstrumentApi* TTTRRunSession::Api() const {
    return control::UsableApi(m_model);
}

void TTTRRunSession::MakeDefaultFileName(bool resetTitle) {
    if (resetTitle) title = "default";
    extension = "btu";
    m_path = RecordingPath(folder, title, extension);
    m_fileExists = FileExists(m_path);
    m_ui.ShowFileLabel(FileNameLabelText(m_path), m_fileExists);
}

int TTTRRunSession::PrepareRun() {
    SetCorrelatorFeed(0);
    return 1;
}

void TTTRRunSession::EndStartEarly() {
    // Nothing started: the settings are the user's again.
    m_ui.EnableSettings(true);
    m_ui.EnableStart(true);
}

void TTTRRunSession::OnStart() {
    TTTRRunState& run = m_model.m_tttr;
    if (appendNumbers && !NextNumberedTitle(title, &title)) {
        m_ui.ShowMessage(kMaxNumberAppendixText);
        return;
    }
    MakeDefaultFileName(false);
    if (warnOverwrite) {
        m_fileExists = FileExists(m_path);
        if (m_fileExists &&
            !m_ui.AskOkCancel("The file " + m_path + " already exists.\nOverwrite?")) {
            return;
        }
    }
    m_means.Reset(run);  // this run's means, never the last run's
    m_ui.EnableSettings(false);
    run.acquisitionTime = static_cast<int>(std::floor(acquisitionTime * 1000.0 + 0.5));
    run.mode = mode;
    // The instrument and the header get the markers the user set.
    m_model.TakeRunMarkersFromProfile();
    m_model.m_profile.tttrTacq = run.acquisitionTime;
    m_model.m_profile.tttrMeasMode = mode;
    m_model.m_profile.lastPathTTTRMode = folder;
    if (!(m_hooks != nullptr ? m_hooks->PrepareRun() : PrepareRun())) return EndStartEarly();
    if (!OpenRecordingFile(run, m_path)) {
        m_ui.ShowMessage("Could not open '" + m_path + "' for writing.");
        return EndStartEarly();
    }
    m_model.UpdateTriggerOutputFor(1);
    // The header's rates (in T3 also its sync period) stand until the run's results
    // replace them: the rates measured now, not the last run's means, so that a
    // recording that never ends still tells its length by its records.
    if (m_idleSyncRate > 0) {
        run.syncRate = static_cast<int>(m_idleSyncRate);
        for (int i = 0; i < kModelInputChannels; ++i) run.channelRates[i] = m_idleChannelRates[i];
    }
    if (!WriteTTTRHeader(m_model)) {
        m_ui.ShowMessage("Error writing to data file!\nDisk full?");
        DiscardRecordingFile(run);  // the old file stays as it was
        m_model.UpdateTriggerOutputFor(0);
        return EndStartEarly();
    }
    run.engineError = 0;
    run.recordCount = 0;
    run.warningFlags = 0;
    m_ui.SetStatus(kStatusCollecting);
    m_ui.EnableStop(true);
    m_ui.EnableStart(false);
    // A START right after the dialog opened waits here for the ring, so the clock the
    // user sees and the time the instrument counts begin together.
    WaitTTTRRingPrepared();
    m_startTime = Now();
    if (!StartTTTRWorkers(m_model)) {
        DiscardRecordingFile(run);
        m_model.UpdateTriggerOutputFor(0);
        m_ui.EnableStop(false);
        m_ui.SetStatus(kStatusReady);
        return EndStartEarly();
    }
    if (m_hooks != nullptr) m_hooks->OnRunStarted();
    m_ticks = 0;
    run.running = 1;
}

void TTTRRunSession::OnTimer() {
    // A box of an earlier tick is still up, or a wait for the threads pumps messages:
    // this tick waits.
    if (m_inTick) return;
    m_inTick = true;
    if (m_model.m_tttr.running) {
        RunTick();
    } else {
        IdleTick();
    }
    m_inTick = false;
}

void TTTRRunSession::RunTick() {
    TTTRRunState& run = m_model.m_tttr;
    const int state = run.runState.load();
    m_ui.ShowElapsed(ElapsedRunText(static_cast<int64_t>(Now() - m_startTime)));
    ++m_ticks;
    if (m_hooks != nullptr) m_hooks->OnRunTick(m_ticks);
    m_ui.ShowRecords(RecordCountText(run.recordCount.load()));
    int channels[kModelInputChannels] = {};
    const int n = m_model.m_instrument.numInputChannels;
    m_ui.ShowRate(-1, FormatShortExponent(m_means.Sample(run, n, channels)));
    for (int i = 0; i < n && i < kModelInputChannels; ++i) {
        m_ui.ShowRate(i, FormatShortExponent(channels[i]));
    }
    if (state >= kRunStateStopRequested) return FinishRun();
    // An engine error ends the run; it is told once the threads have ended, with
    // whatever the end of the run added.
    if (run.engineError.load() != 0) {
        run.RequestStop(TTTRRunState::kKeepStopReason);
        return;
    }
    UpdateWarnings();
}

void TTTRRunSession::FinishRun() {
    TTTRRunState& run = m_model.m_tttr;
    m_ui.SetStatus(kStatusDone);
    WaitWorkerExit();
    m_ui.MakeExitDefault();
    m_idleTicks = 0;
    run.running = 0;
    const int error = run.engineError.load();
    if (error != 0) return ReportEngineError(error);
    UpdateWarnings();
}

void TTTRRunSession::ReportEngineError(int code) {
    bool leave = false;
    if (code == kTTTRSysError) {
        m_ui.StopTimer();
        m_model.ReportApiError(TS770_ERROR_STATUS_FAIL);
        leave = true;
    } else {
        m_ui.SetStatus(TTTREngineErrorText(code, false));
        if (InstrumentLostInRun(code)) {
            // The program has told the loss in its own words; the file holds the records
            // up to it. Without an instrument the dialog has nothing left to do.
            m_ui.StopTimer();
            leave = true;
        } else {
            m_ui.ShowMessage(TTTREngineErrorText(code, true));
        }
    }
    TellUnplacedRecording();
    if (leave) return m_ui.CancelDialog();
    UpdateWarnings();
}

void TTTRRunSession::TellUnplacedRecording() {
    const std::string& left = m_model.m_tttr.dataFileLeftAt;
    if (left.empty()) return;
    ToldIncompleteRecordings().insert(left);  // not told again as a killed run's
    m_ui.ShowMessage(UnplacedRecordingText(m_path, left));
}

bool TTTRRunSession::InstrumentLostInRun(int code) {
    // The library calls that end a run this way fail on their USB link when the
    // instrument is gone; whether it is, the program finds out and tells.
    if (code == kTTTRTransferFailed) return m_model.TakeInstrumentLoss(TS770_ERROR_USB_BULKRD_FAIL);
    if (code == kTTTRFlagsFailed || code == kTTTRStartFailed) {
        return m_model.TakeInstrumentLoss(TS770_ERROR_USB_VCMD_FAIL);
    }
    return false;
}

void TTTRRunSession::IdleTick() {
    InstrumentApi* api = Api();
    int flags = 0;
    const int rc = api != nullptr ? api->GetFlags(&flags) : 0;
    if (rc != 0 || (flags & (FLAG_REF_LOST | FLAG_SYSERROR))) {
        m_ui.StopTimer();
        m_model.m_instrument.hardwareActive = 0;
        if (rc == 0 && (flags & FLAG_REF_LOST)) {
            m_ui.ShowMessage(kRefClockLostIdleText);
        } else {
            m_model.ReportApiError(rc != 0 ? rc : TS770_ERROR_STATUS_FAIL);
        }
        m_ui.CancelDialog();
        return;
    }
    m_ui.SetStatus((flags & FLAG_SYNC_LOST) ? kStatusSyncMissing : kStatusReady);
    int sync = 0;
    int rates[8] = {};
    if (api != nullptr) api->GetAllCountRates(&sync, rates);
    m_idleSyncRate = m_idleTicks >= 2 ? sync : 0;
    for (int i = 0; i < kModelInputChannels; ++i) m_idleChannelRates[i] = rates[i];
    m_ui.ShowRate(-1, FormatShortExponent(sync));
    for (int i = 0; i < kModelInputChannels; ++i) m_ui.ShowRate(i, FormatShortExponent(rates[i]));
    if (m_hooks != nullptr) m_hooks->OnIdleTick();
    ++m_idleTicks;
    UpdateWarnings();
    if (!m_lookedForIncomplete) {
        m_lookedForIncomplete = true;
        TellIncompleteRecordings();
    }
}

void TTTRRunSession::TellIncompleteRecordings() {
    std::vector<std::string> fresh;
    for (const std::string& path : FindIncompleteRecordings(folder)) {
        if (ToldIncompleteRecordings().insert(path).second) fresh.push_back(path);
    }
    if (!fresh.empty()) m_ui.ShowMessage(IncompleteRecordingsText(fresh));
}

int TTTRRunSession::UpdateWarnings() {
    InstrumentApi* api = Api();
    TTTRRunState& run = m_model.m_tttr;
    int warnings = 0;
    if (api != nullptr) api->GetWarnings(&warnings);
    const bool running = run.running.load() != 0;
    if (running) run.warningFlags |= warnings;
    warnings &= static_cast<int>(m_model.m_profile.warningsMask);
    if (warnings > 0) {
        std::string text(16384, '\0');
        if (api != nullptr) api->GetWarningsText(&text[0], warnings);
        m_warningsText = text.c_str();
        if (!running) m_ui.SetStatus(kStatusCheckWarnings);
        m_ui.ShowWarningIcon(true);
        return 1;
    }
    m_warningsText.clear();
    if (!running) m_ui.SetStatus(kStatusReady);
    m_ui.ShowWarningIcon(false);
    return 0;
}

void TTTRRunSession::WaitWorkerExit() {
    // The window's messages run while it waits; its ticks wait too.
    const bool wasInTick = m_inTick;
    m_inTick = true;
    WaitRecorderExit(
        RunRecorder(m_model.m_tttr), [this] { m_ui.PumpMessages(); },
        [this] { m_ui.ShowMessage(kThreadExitTimeoutText); });
    m_inTick = wasInTick;
    // Only once the measuring thread is done with the instrument: a library call of
    // this thread while it reads would find the device locked and fail one of the two
    // (a STOP would end as an instrument error).
    m_model.UpdateTriggerOutputFor(0);
    m_ui.EnableStop(false);
    m_ui.EnableSettings(true);
    // Red once the run's file is in place; a file left under its temporary name
    // (TellUnplacedRecording) did not make the target.
    m_fileExists = FileExists(m_path);
    m_ui.ShowFileLabel(FileNameLabelText(m_path), m_fileExists);
    m_ui.EnableStart(true);
    m_ui.FocusApply();
    if (m_hooks != nullptr) m_hooks->OnRunStopped();
}

void TTTRRunSession::OnStop() {
    m_model.m_tttr.RequestStop(kStopUser);
    m_ui.SetStatus(kStatusStopped);
    WaitWorkerExit();
}

void TTTRRunSession::OnCancel() {
    m_model.m_tttr.RequestStop(kStopUser);
    WaitWorkerExit();
    m_ui.CloseDialog();
}
