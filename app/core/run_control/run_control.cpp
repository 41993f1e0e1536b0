// The view's run control: timers, Start and Stop, the end of a run, reconfiguration,
// command enabling and the status text.
#include "run_control.h"

#include <cstdio>

#include "stop_reason.h"

namespace {

const char* const kTimerRefusedText =
    "The operating system did not permit the allocation\n of a system timer.\nTry to terminate "
    "other programs consuming this limited system resource.\n For this session the data "
    "acqusition functionality will be disabled.";
const char* const kTresStartText =
    "Measurement mode TRES is no longer supported. Consider SEQ mode for replacement";
const char* const kSeqNotConfiguredText =
    "Measurement mode SEQ:\nSEQ mode is not yet correctly configured, please use the SEQ button "
    "on the Toolbar.";
const char* const kSeqExeRunningText =
    "Measurement mode SEQ:\nSEQ user exe is still running, please wait or abort it via "
    "Taskmanager.";
const char* const kSeqOverwriteText =
    "Running a SEQ measurement will overwrite all curves in this unsaved file.\nContinue anyway?";
const char* const kTresFileText =
    "The current file is a TRES file from an earlier software version. \n"
    "The file cannot be used for new measurements here. \n"
    "Please consider creating a new file. \n";
const char* const kSeqFileText =
    "The current file is a SEQ file. It permits only two operations: \n\n"
    "1) Performing a new SEQ measurement overwriting the present data. \n"
    "If this is what you want, please select SEQ mode. \n\n"
    "2) Measuring an instrument response function (IRF) into data block 0. \n"
    "If this is what you want, please select block 0. \n\n"
    "If you want neither of the two, please start a new file. \n";
const char* const kDropWhileRunningText =
    "A measurement is running.\nPlease stop it before opening a file.";
const char* const kOscilloscopeRunning = "                 OSCILLOSCOPE - RUNNING   ";
const char* const kReconfiguring = "                         RECONFIGURING   ";
const char* const kNoHardware = "      No hardware access, file viewing only.  ";
const char* const kCheckWarnings = "                           CHECK WARNINGS      --->";
const char* const kReady = "                                   READY";

// Used when the profile's display rate is zero or negative.
constexpr int kDefaultDisplayPeriodMs = 100;

}  // namespace

RunControl::RunControl(CHistogram& model, RunControlUi& ui, Sequencer& sequencer)
    : m_model(model), m_ui(ui), m_seq(sequencer) {}

// For example, a dispRate of 250 gives 250 ms, and a dispRate of 0 gives 100 ms.
int RunControl::DisplayPeriod() const {
    const int period = m_model.m_profile.dispRate;
    return period > 0 ? period : kDefaultDisplayPeriodMs;
}

// Without an active instrument no timer is requested and no message is shown, so the caller alone
// must handle a false return.
bool RunControl::StartTimer(int id, int periodMs) {
    if (!m_model.m_instrument.hardwareActive) return false;
    if (m_ui.SetTimer(id, periodMs)) return true;
    m_ui.ShowMessage(kTimerRefusedText);
    // During a run, EndRun calls StopMeasurement before it clears hardwareActive, so the stop
    // still reaches the instrument; in every other case the flag is cleared at once.
    if (id == kMeasurementTimer && running) {
        EndRun(End::TimerRefused);  // stops the instrument before it becomes unusable
    } else {
        m_model.m_instrument.hardwareActive = 0;
    }
    return false;
}

// Finishes no curves: callers that may have a run open call EndRun first.
void RunControl::KillTimers() {
    m_ui.KillTimer(kMeasurementTimer);
    m_ui.KillTimer(kIdleTimer);
    running = 0;
    m_model.m_instrument.hardwareActive = 0;
}

void RunControl::EndRun(End how, int failureReason) {
    // Clearing running and m_runOpen makes EndPending false once seqStepMeasuring is also cleared
    // below, so later ticks do not end this run again.
    running = 0;
    m_runOpen = false;
    // After a failure or removal the instrument is not touched again (only the
    // computer's keep-awake is released); otherwise it is stopped while usable.
    const bool unusable = how == End::Failure || how == End::PollFailure || how == End::Removal;
    if (unusable) m_model.m_instrument.hardwareActive = 0;
    m_ui.KillTimer(kMeasurementTimer);
    // Normal and NotStarted keep the idle timer, so the live rates go on after the run; every
    // other end also kills it.
    if (how != End::Normal && how != End::NotStarted) m_ui.KillTimer(kIdleTimer);
    // A start that did not happen has no measurement to stop.
    if (how != End::NotStarted) m_model.StopMeasurement();
    // This flag is cleared only after StopMeasurement, so that stop could still address the
    // instrument.
    if (how == End::TimerRefused) m_model.m_instrument.hardwareActive = 0;
    // PollFailure, NotStarted, TimerRefused and ViewClose leave the curves unfinished.
    const bool finish = how == End::Normal || how == End::Failure || how == End::Removal;
    // In SEQ only a step being measured has curves of its own; finished steps stay.
    if (finish && (m_model.m_meas.subMode != kSubModeSeq || seqStepMeasuring)) {
        m_model.FinishCurves(failureReason);
    }
    seqStepMeasuring = 0;
    m_ui.ControlPanelUpdateTraceStatus();
    // The read-outs are written when the plot is drawn: drawn once more, they show the
    // curves as this end leaves them, whatever the ticks before drew.
    m_ui.RedrawPlotArea();
    m_ui.EnableRateFields(false);
    m_ui.UpdateCommandStates();
    // Undoes what StartAcquisition changed for SEQ: locked panel controls and a trace map showing
    // only trace 0.
    if (m_model.m_meas.subMode == kSubModeSeq) RestoreAfterRun();
}

void RunControl::RestoreAfterRun() {
    m_ui.ControlPanelEnableControls(true);
    // Trace i shows block i again, and the reset uses the show mask 255.
    for (int i = 0; i < kDisplayTraces; ++i) m_model.m_display.traceMap[i] = TraceMapEntry{i, 1};
    m_ui.TraceMapReset(255);
    m_ui.RedrawView();
}

// The settings, the sequencer reset and the overwrite question come first; a refusal or Cancel
// returns before BeginSeqDataSet, so the data stay untouched.
bool RunControl::CheckSeqStart() {
    if (!m_seq.CheckSettings(m_model.m_seq)) {
        m_ui.ShowMessage(kSeqNotConfiguredText);
        return false;
    }
    if (m_seq.Reset() < 0) {
        m_ui.ShowMessage(kSeqExeRunningText);
        return false;
    }
    if (m_ui.DocumentModified() && !m_ui.AskOkCancel(kSeqOverwriteText)) return false;
    m_model.BeginSeqDataSet();
    MeasurementParameter* p = m_model.m_dataSet.params;
    p[0] = MeasurementParameter{0.0, 1.0, 0.0};
    // The p2 value at the start of the run; SeqWaitingStep also stores it in each step's curve.
    const double p2 = static_cast<double>(m_model.m_dataSet.sequencer.p2Value);
    p[1] = MeasurementParameter{p2, 0.0, p2};
    p[2] = MeasurementParameter{0.0, 0.0, 0.0};
    return true;
}

bool RunControl::CheckStart() {
    // Panel values are taken before the mode is read, because the mode can change there. A refused
    // range check stops the start, but ControlPanelOk is still applied when a later check refuses.
    m_ui.CloseDataCursor();
    if (!m_ui.ControlPanelTakeValues()) return false;
    m_ui.ControlPanelOk();
    switch (m_model.m_meas.subMode) {
        case kSubModeTres:
            m_ui.ShowMessage(kTresStartText);
            return false;
        case kSubModeSeq:
            return CheckSeqStart();
        default:
            // In the plain modes a TRES file is always refused. A SEQ file is accepted only for
            // block 0.
            if (m_model.m_dataSet.tresData) {
                m_ui.ShowMessage(kTresFileText);
                return false;
            }
            if (m_model.m_dataSet.seqData && m_model.m_meas.curBlock != 0) {
                m_ui.ShowMessage(kSeqFileText);
                return false;
            }
            return true;
    }
}

// Starts the instrument (sub-modes 0 and 1) or prepares the sequence (3); false when
// the run ended at once.
bool RunControl::StartAcquisition() {
    const int subMode = m_model.m_meas.subMode;
    if (subMode == kSubModeOscilloscope || subMode == kSubModeIntegration) {
        const int rc = m_model.StartMeasurement();
        if (rc != 0) {
            // A negative code ends the run with Failure, which leaves the instrument unusable. A
            // positive code ends it with NotStarted.
            EndRun(rc < 0 ? End::Failure : End::NotStarted);
            return false;
        }
        if (subMode == kSubModeOscilloscope) m_ui.SetStatusText(kOscilloscopeRunning);
        return true;
    }
    // SEQ starts no instrument here: SeqWaitingStep starts each step. Until then only trace 0
    // shows block 0, and every block is marked invalid.
    for (int i = 1; i < kDisplayTraces; ++i) m_model.m_display.traceMap[i].shown = 0;
    m_model.m_display.traceMap[0] = TraceMapEntry{0, 1};
    m_model.m_meas.curBlock = 0;
    m_ui.TraceMapReset(1);
    for (int& valid : m_model.m_blockValid) valid = 0;
    m_ui.ControlPanelEnableControls(false);
    seqStepMeasuring = 0;
    return true;
}

bool RunControl::EndStoppedRun() {
    // Returns true when no end is pending.
    if (!EndPending()) return true;
    // While a tick's box is open, OnTimer would refuse the nested tick, so the caller is told to
    // do nothing.
    if (m_inTick) return false;
    OnTimer(kMeasurementTimer);
    return !EndPending();
}

void RunControl::OnStartMeasurement() {
    if (running) return;  // the command is disabled while running
    if (!EndStoppedRun()) return;
    if (!CheckStart()) return;
    m_ui.SetDocumentModified();
    // These are set before the acquisition starts, so UpdateCommandStates already disables Start
    // and enables Stop. Any EndRun inside StartAcquisition resets them again.
    running = 1;
    m_runOpen = true;
    m_ui.EnableRateFields(true);
    m_ui.UpdateCommandStates();
    m_model.ClearBeforeStart();
    m_model.ApplyStopOverflow();
    m_model.m_live.flags = 0;
    if (!StartAcquisition()) return;
    // SEQ made no instrument call, and StartTimer returns false without an instrument while
    // leaving running set, so the run is ended here instead.
    if (!m_model.m_instrument.hardwareActive) {
        EndRun(End::NotStarted);  // no instrument: no timer can drive the run
        return;
    }
    // A refused timer ends the run inside StartTimer.
    StartTimer(kMeasurementTimer, DisplayPeriod());
}

void RunControl::OnStopMeasurement() {
    if (!running) return;
    // The run is only marked as stopped here: m_runOpen stays set, so EndPending becomes true and
    // the next measurement tick polls and calls EndRun.
    running = 0;
    // In SEQ only a step being measured has a curve of its own; finished steps stay.
    if (m_model.m_meas.subMode != kSubModeSeq || seqStepMeasuring) m_model.MarkUserStop();
}

void RunControl::UpdateWarningIcon() {
    const std::string text = m_model.GetWarningsText();
    m_ui.SetWarningIcon(text);
    // Read by OnUpdateStatusReady to choose between the ready text and the warnings text.
    warningsPresent = text.empty() ? 0 : 1;
}

void RunControl::ReconfigureHardware() {
    m_ui.RepaintFrame();
    m_ui.SetWaitCursor(true);
    m_ui.SetStatusText(kReconfiguring);
    // The open-hardware service is optional and is skipped when it is not set.
    if (m_model.Services().openHardware != nullptr) m_model.Services().openHardware(m_model);
    m_model.ApplyInputSettings(MODE_HIST);
    m_ui.SetWaitCursor(false);
    m_model.ApplySyncDivider();
    m_model.UpdateTriggerOutput();
    // A time-tagged data file left open is closed, and its pointer is cleared so it is not closed
    // twice.
    if (m_model.m_tttr.dataFile != nullptr) {
        std::fclose(m_model.m_tttr.dataFile);
        m_model.m_tttr.dataFile = nullptr;
    }
    // The rates are live again only with an instrument: after a failed open they stay
    // grey, as the loss left them.
    if (!StartTimer(kIdleTimer, DisplayPeriod())) return;
    m_ui.EnableReadout(kSyncReadout, true);
    m_ui.EnableReadout(kInputReadout, true);
}

void RunControl::OnClose() {
    // ViewClose stops the instrument but finishes no curves.
    if (running || EndPending()) EndRun(End::ViewClose);
    running = 0;
    // Both timers are killed here as well, because EndRun is not called when nothing was running
    // or pending.
    m_ui.KillTimer(kMeasurementTimer);
    m_ui.KillTimer(kIdleTimer);
}

void RunControl::OnDeviceRemoved() {
    // The removal finishes the open curves with kStopApiError as the reason. KillTimers then marks
    // the instrument unusable.
    if (running || EndPending()) EndRun(End::Removal, kStopApiError);
    KillTimers();
}

// For example, kCmdStart gives 1 when stopped with an instrument and 0 while running. An id from
// 57616 to 57631 follows running alone, and an unknown id gives -1.
int RunControl::CommandEnabled(int id, bool documentHasData) const {
    const bool hardware = m_model.m_instrument.hardwareActive != 0;
    switch (id) {
        case kCmdControlPanel:
        case kCmdControlPanelBar:
        case kCmdStart:
        case kCmdTTTRMode:
        case kCmdSeqConfig:
        case kCmdTTTRCorrelation:
        case kCmdFilteredTTTR:
            return !running && hardware;
        case kCmdStop:
            return running != 0;
        case kCmdFileNew:
        case kCmdFileOpen:
        case kCmdFileSave:
        case kCmdFileSaveAs:
        case kCmdFilePrint:
        case kCmdFilePrintPreview:
        case kCmdEditCopy:
        case kCmdGeneralSettings:
        case kCmdRequestSupport:
        case kCmdCheckUpdates:
            return !running;
        case kCmdDataCursor:
            return !running && documentHasData;
        default:
            if (id >= kCmdFileMruFirst && id <= kCmdFileMruLast) return !running;
            return -1;
    }
}

const char* RunControl::OnUpdateStatusReady() {
    // The mode combo box is updated on every call, even while running, which returns null.
    m_ui.ControlPanelEnableModeCombo(!running);
    if (running) return nullptr;
    if (!m_model.m_instrument.hardwareActive) return kNoHardware;
    // The texts are checked in order: no instrument comes before warnings, and warnings come
    // before ready.
    return warningsPresent ? kCheckWarnings : kReady;
}

bool RunControl::AcceptDroppedFile() {
    // When stopped, a pending end is performed first. If a tick's box is open, the drop is refused
    // without a message.
    if (!running) return EndStoppedRun();
    m_ui.ShowMessage(kDropWhileRunningText);
    return false;
}

// b defaults to 0, so a format with one conversion uses only a. Longer texts are cut to 127
// characters.
void RunControl::SetStatus(const char* format, int a, int b) {
    char text[128];
    std::snprintf(text, sizeof text, format, a, b);
    m_ui.SetStatusText(text);
}
