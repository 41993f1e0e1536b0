// The view's two timers: the measurement tick of every sub-mode with its stop
// conditions, and the idle tick with the live rates.
#include <string>

#include "shorten_exponent.h"
#include "run_control.h"
#include "stop_reason.h"

namespace {

const char* const kRefLostText =
    "The external reference clock was lost. \nThe reference clock selection must be "
    "re-initialized \nwhen the clock is restored.";
const char* const kSeqIndexExceededText = "SEQ curve index exceeded, stopped.";

// Clears a flag for the time of one tick.
class TickGuard {
  public:
    explicit TickGuard(bool& flag) : m_flag(flag) { m_flag = true; }
    ~TickGuard() { m_flag = false; }
    TickGuard(const TickGuard&) = delete;
    TickGuard& operator=(const TickGuard&) = delete;

  private:
    bool& m_flag;
};

}  // namespace

void RunControl::OnTimer(int id) {
    // A box of an earlier tick runs its own message loop: a tick arriving then waits.
    if (m_inTick) return;
    TickGuard guard(m_inTick);
    if (id == kMeasurementTimer) {
        MeasurementTick();
    } else if (id == kIdleTimer) {
        IdleTick();
    }
}

// Step 2 of both ticks: false when the flags ended everything (reported).
bool RunControl::CheckFlags() {
    int flags = 0;
    const int rc = m_model.GetFlags(&flags);
    if (rc >= 0 && (flags & (FLAG_REF_LOST | FLAG_SYSERROR)) == 0) return true;
    int reason = kStopApiError;
    if (rc >= 0) reason = (flags & FLAG_REF_LOST) ? kStopRefClockLost : kStopSysError;
    if (running || EndPending()) EndRun(End::Failure, reason);
    KillTimers();
    if (rc >= 0 && (flags & FLAG_REF_LOST)) {
        m_ui.ShowMessage(kRefLostText);
    } else {
        m_model.ReportApiError(rc < 0 ? rc : TS770_ERROR_STATUS_FAIL);
    }
    return false;
}

// The counting-time status; false when reading it failed (the run ended, reported).
bool RunControl::CtcDone(int* done) {
    const int status = m_model.IsCtcDone();
    if (status >= 0) {
        *done = status;
        return true;
    }
    EndRun(End::Failure, kStopApiError);
    m_model.ReportApiError(status);
    return false;
}

// The histogram poll; false when it failed (the run ended; the read of the
// histograms reports itself, the others are reported here).
bool RunControl::Poll() {
    const int rc = m_model.PollHistograms();
    if (rc == 0) return true;
    const int code = m_model.m_instrument.lastPollError;
    EndRun(End::PollFailure);
    if (rc != CHistogram::kPollHistogramsFailed) m_model.ReportApiError(code);
    return false;
}

// Clear and start again; false when the start failed (the run ended).
bool RunControl::Restart() {
    m_model.ClearHistogramMemory();
    const int rc = m_model.StartMeasurement();
    if (rc == 0) return true;
    EndRun(rc < 0 ? End::Failure : End::NotStarted);
    return false;
}

bool RunControl::OscilloscopeTick() {
    int done = 0;
    if (!CtcDone(&done)) return false;
    if (!done) return true;  // the plot keeps the last complete acquisition
    m_model.StopMeasurement();
    if (!Poll()) return false;
    if (m_model.m_meas.stopOnOverflow && (m_model.m_live.flags & FLAG_OVERFLOW)) running = 0;
    if (!running && m_model.m_meas.restart) running = 1;
    if (running && !Restart()) return false;
    m_ui.RedrawPlotArea();
    return true;
}

bool RunControl::IntegrationTick() {
    int done = 0;
    if (!CtcDone(&done)) return false;
    if (done) running = 0;
    if (m_model.m_meas.stopOnOverflow && (m_model.m_live.flags & FLAG_OVERFLOW)) running = 0;
    // At the end the instrument stops first: its stop hands the histograms the events
    // still on their way, so the last poll holds everything the counting time counted.
    if (!running) m_model.StopMeasurement();
    if (!Poll()) return false;
    if (running) {
        SetStatus(" INTEGRATION - Seconds to go: %4d", m_model.m_live.secondsToGo);
    } else {
        m_model.ClearHistogramMemory();
        if (m_model.m_meas.restart) {
            running = 1;
            const int rc = m_model.StartMeasurement();
            if (rc != 0) {
                EndRun(rc < 0 ? End::Failure : End::NotStarted);
                return false;
            }
        }
    }
    m_ui.RedrawPlotArea();
    return true;
}

void RunControl::SeqFailed(int index, const std::string& text) {
    running = 0;
    SetStatus(" SEQ call failed at index %d", index);
    m_ui.ShowMessage(text);
}

// Waiting for the sequencer; false when the tick ends here (a step started measuring,
// or the run ended on a failed start).
bool RunControl::SeqWaitingStep() {
    int index = 0;
    int exitCode = 0;
    std::string text;
    switch (m_seq.GetStepState(&index, &text, &exitCode)) {
        case kStepFailed:
            SeqFailed(index, text);
            return true;
        case kStepRunning:
            m_ui.SetStatusText(text);
            return true;
        case kStepIdle: {
            const int rc = m_seq.StartNextStep(&index, &text);
            if (rc != 0) {
                running = 0;
                if (rc != kSeqStopIndexReached) {  // the sequence ends there
                    char status[64];
                    std::snprintf(status, sizeof status, " Calling SEQ exe failed at index %d",
                                  index);
                    m_ui.SetStatusText(status);
                    m_ui.ShowMessage(std::string(status) + " with: " + text);
                }
            }
            return true;
        }
        case kStepFinished:
            break;
        default:
            return true;
    }
    if (index < 0 || index >= kCurveBlocks) {
        running = 0;
        m_ui.ShowMessage(kSeqIndexExceededText);
        return true;
    }
    m_model.m_meas.curBlock = index;
    m_model.m_display.traceMap[0].block = index;
    if (!Restart()) return false;
    double* values = m_model.m_curves[index].parameterValues;
    values[0] = index;
    values[1] = m_model.m_dataSet.sequencer.p2Value;  // the value this run began with
    values[2] = exitCode;
    m_model.m_dataSet.params[0].stop = index;
    m_ui.ControlPanelShowBlock(index);
    seqStepMeasuring = 1;
    return false;
}

// Measuring a step; false when the run ended on a failure.
bool RunControl::SeqMeasuringStep() {
    int done = 0;
    if (!CtcDone(&done)) return false;
    // A step whose time is over stops before its last poll (see IntegrationTick).
    if (done) m_model.StopMeasurement();
    // A failed poll finishes nothing: the step's block keeps no half-read counts.
    if (!Poll()) return false;
    int index = 0;
    int exitCode = 0;
    std::string text;
    const int state = m_seq.GetStepState(&index, &text, &exitCode);
    if (state == kStepFinished) {
        if (m_model.m_meas.acqTime < 2000) {
            SetStatus(" SEQ measuring at index %1d", index);
        } else {
            SetStatus(" SEQ measuring at index %1d,  Sec to go: %4d", index,
                      m_model.m_live.secondsToGo);
        }
    } else if (state == -1) {
        SeqFailed(index, text);
    }
    if (done) {
        seqStepMeasuring = 0;
        m_model.FinishCurves();
        m_ui.ControlPanelUpdateTraceStatus();
        m_seq.AcknowledgeStep();
    }
    m_ui.RedrawPlotArea();
    return true;
}

bool RunControl::SeqTick() {
    if (!seqStepMeasuring) return SeqWaitingStep();
    return SeqMeasuringStep();
}

// A run stopped by the user before its counting time was over: the instrument stops
// first, so that its elapsed time stands still and the histograms take in everything
// it counted; the poll after it gives the curves counts and a stop-after of one span.
// The oscilloscope's curves keep the last complete acquisition. False when the tick
// ends here (the run ended on a failure).
bool RunControl::PollStoppedRun() {
    const int subMode = m_model.m_meas.subMode;
    if (subMode != kSubModeIntegration && !(subMode == kSubModeSeq && seqStepMeasuring)) {
        return true;
    }
    m_model.StopMeasurement();
    if (!EndPending()) return false;  // the failed stop told of a lost instrument: ended
    return Poll();
}

void RunControl::MeasurementTick() {
    UpdateWarningIcon();
    if (!CheckFlags()) return;
    if (!running && EndPending() && !PollStoppedRun()) return;
    if (running) {
        bool goOn = true;
        switch (m_model.m_meas.subMode) {
            case kSubModeOscilloscope:
                goOn = OscilloscopeTick();
                break;
            case kSubModeIntegration:
                goOn = IntegrationTick();
                break;
            case kSubModeSeq:
                goOn = SeqTick();
                break;
            default:
                running = 0;
                break;
        }
        if (!goOn) return;
    }
    if (!running) EndRun(End::Normal);
    m_ui.TraceMapTickRefresh();
}

void RunControl::IdleTick() {
    if (!CheckFlags()) return;
    if (running || !m_model.m_instrument.hardwareActive) {
        UpdateWarningIcon();
        return;
    }
    int sync = 0;
    int channel1 = 0;
    int channel2 = 0;
    m_model.GetRates(&sync, &channel1, &channel2);
    m_ui.SetReadoutText(kSyncReadout, FormatShortExponent(sync) + "\n ");
    m_ui.SetReadoutText(kInputReadout,
                        FormatShortExponent(channel1) + "\n" + FormatShortExponent(channel2));
    m_ui.RepaintBigMeter(0);
    m_ui.RepaintBigMeter(1);
    UpdateWarningIcon();
}
