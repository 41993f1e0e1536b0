/*
 * Writes the panel's edited values into the model and, through the model's apply calls, into the
 * instrument, one group at a time. ApplyPanel runs the groups in a fixed order: trigger output,
 * resolution, histogram offset, memory block, sub-mode, sync divider, channel rows, then
 * acquisition time and stop settings. Binning, resolution, offset, block and sub-mode are written
 * back into the panel values, so the panel shows what the model holds. PauseWhileRunning stops a
 * running measurement around binning and offset changes and restarts it when its scope ends. A
 * refused channel value is rolled back in the model, and the first negative code is reported and
 * ends the pass before the time and stop settings.
 */
#include "panel_apply.h"

#include <cmath>
#include <cstdint>

#include "histogram.h"
#include "settings_table.h"
#include "spin_steps.h"

double ResolutionForBinning(double baseResolutionPs, int code) {
    double r = baseResolutionPs;
    // The negated test also rejects NaN; codes outside 0..62 give 0 as well.
    if (!(r > 0) || !std::isfinite(r) || code < 0 || code > 62) return 0;
    r *= 0.001;  // ns
    r *= std::ldexp(1.0, code);
    const double p = std::floor(std::log10(std::fabs(r)));
    const double u = std::pow(10.0, p - 4);
    return std::floor(r / u + 0.5) * u;
}

double ResolutionForBinning(const CHistogram& model, int code) {
    return ResolutionForBinning(model.m_instrument.resolutionTable[0], code);
}

// The width never shrinks as the code grows, so the first code that reaches the wanted width is
// the smallest one that does. Example: base 1 ps, asking for 1.0 ns: code 9 gives 0.512 and code
// 10 gives 1.024, so the result is 10.
int BinningForResolution(const CHistogram& model, double resolutionNs) {
    // A shown value read back may differ from the computed one in its last binary
    // digits; anything within a part in 10^9 below counts as that value.
    const double wanted = resolutionNs * (1 - 1e-9);
    for (int code = 0; code < model.m_instrument.numBinningSteps && code < kResolutionSteps;
         ++code) {
        if (ResolutionForBinning(model, code) >= wanted) return code;
    }
    return -1;
}

namespace {
int RoundToInt(double v) {
    if (!(v > -2147483648.0)) return v != v ? 0 : INT32_MIN;
    if (v >= 2147483647.0) return INT32_MAX;
    return static_cast<int>(std::floor(v + 0.5));
}
}  // namespace

// The float is widened before scaling, so 0.1f (slightly above 0.1) becomes 100.0000015 and rounds
// to 100 ns.
int PeriodNs(float periodUs) {
    return RoundToInt(static_cast<double>(periodUs) * 1000.0);
}

int TimeMs(float seconds) {
    return RoundToInt(static_cast<double>(seconds) * 1000.0);
}

// An input row counts only below kPanelRows and only up to the instrument's channel count;
// negative rows are absent.
bool RowPresent(const CHistogram& model, int row) {
    return row == 0 || (row > 0 && row < kPanelRows && row <= model.m_instrument.numInputChannels);
}

namespace {

// Only the five trigger fields are compared; offset and dead time are applied separately in
// ApplyChannels.
bool TriggerDiffers(const InputChannelSettings& p, const InputChannelSettings& s) {
    return p.trigMode != s.trigMode || p.cfdZeroCross != s.cfdZeroCross ||
           p.cfdLevel != s.cfdLevel || p.trigEdge != s.trigEdge || p.trigLevel != s.trigLevel;
}

// Stops a running measurement around a change that needs it.
class PauseWhileRunning {
  public:
    // The measurement is stopped on construction and started again on destruction, so a settings
    // change made inside the scope happens while it is stopped. Copying is deleted so one stop is
    // never followed by two starts.
    PauseWhileRunning(CHistogram& model, bool running) : m_model(model), m_running(running) {
        if (m_running) m_model.StopMeasurement();
    }
    ~PauseWhileRunning() {
        if (m_running) m_model.StartMeasurement();
    }
    PauseWhileRunning(const PauseWhileRunning&) = delete;
    PauseWhileRunning& operator=(const PauseWhileRunning&) = delete;

  private:
    CHistogram& m_model;
    bool m_running;
};

void ApplyTriggerOutput(const ControlPanelValues& v, CHistogram& model) {
    const int ns = PeriodNs(v.trigOutPeriod);
    // The period is compared in whole ns, so float noise in the panel value does not trigger a
    // library call.
    if (ns == model.m_hw.triggerOutputPeriod &&
        v.trigOutAlways == model.m_instrument.trigOutAlways &&
        v.trigOutWhileMeasuring == model.m_instrument.trigOutWhileMeasuring)
        return;
    model.m_hw.triggerOutputPeriod = ns;
    model.m_instrument.trigOutAlways = v.trigOutAlways;
    model.m_instrument.trigOutWhileMeasuring = v.trigOutWhileMeasuring;
    model.UpdateTriggerOutput();
}

// When no code matches (-1), the binning stays as it was. In either case the panel gets the
// model's code and its exact width back, so a typed resolution snaps to a real bin width.
void ApplyResolution(ControlPanelValues& v, CHistogram& model, bool running) {
    const int code = BinningForResolution(model, v.resolution);
    if (code >= 0 && code != model.m_meas.binning) {
        model.m_meas.binning = code;
        // The measurement is stopped after the code is stored and before ApplyBinningAndOffset; it
        // restarts at the closing brace, after that call.
        PauseWhileRunning pause(model, running);
        model.ApplyBinningAndOffset();
    }
    v.binning = model.m_meas.binning;
    v.resolution = ResolutionForBinning(model, model.m_meas.binning);
}

void ApplyHistogramOffset(ControlPanelValues& v, CHistogram& model, bool running) {
    if (v.offset != model.m_meas.offset) {
        model.m_meas.offset = v.offset;
        PauseWhileRunning pause(model, running);
        model.ApplyBinningAndOffset();
    }
    v.offset = model.m_meas.offset;
}

void ApplyBlock(ControlPanelValues& v, CHistogram& model, bool running) {
    // The block is clamped from above, then rounded down to a multiple of the channel count
    // (negative values become 0); for example, 7 with 2 channels gives 6.
    if (v.block > kCurveBlockRange.hi) v.block = kCurveBlockRange.hi;
    v.block = RoundBlockToChannels(v.block, model.m_instrument.numInputChannels);
    if (v.block == model.m_meas.curBlock) return;
    if (running) {
        // The curves measured so far end as a Stop ends them: by the user, with what
        // the instrument counted up to its stop, over the time it counted.
        model.StopMeasurement();
        model.MarkUserStop();
        // The poll must come after the stop and before FinishCurves, so the finished curves
        // include the counts up to the stop.
        const int rc = model.PollHistograms();
        // A failed histogram read reported itself; the curves keep the last whole poll.
        if (rc != 0 && rc != CHistogram::kPollHistogramsFailed) {
            model.ReportApiError(model.m_instrument.lastPollError);
        }
        model.FinishCurves();
    }
    // FinishCurves has already run while curBlock still named the old block.
    model.m_meas.curBlock = v.block;
    if (running) {
        // The new blocks start empty: the instrument's histograms still hold the old ones.
        model.ClearBeforeStart();
        model.StartMeasurement();
    }
}

// One value of a row into the model and the instrument when it differs; a value the
// instrument refused is not kept, so the next apply sends it again.
int ApplyRowValue(CHistogram& model, int row, int InputChannelSettings::*field, int value,
                  int (CHistogram::*apply)(int)) {
    // An absent row counts as success (0), not as a failure.
    if (!RowPresent(model, row)) return 0;
    int& kept = ModelChannel(model, row)->*field;
    if (kept == value) return 0;
    const int previous = kept;
    kept = value;
    const int rc = (model.*apply)(row);
    // Only a negative code rolls the value back. A positive code keeps it and is returned, but
    // ApplyChannels does not stop on it.
    if (rc < 0) kept = previous;
    return rc;
}

// Steps that end the pass on a library failure; 0 or the failure code.
int ApplyChannels(const ControlPanelValues& v, CHistogram& model) {
    // All trigger rows go first, then all offsets, then all dead times. The first failure returns
    // at once, so the later rows and groups wait for the next apply.
    for (int row = 0; row < kPanelRows; ++row) {
        if (int rc = ApplyTriggerRow(v, model, row); rc < 0) return rc;
    }
    for (int row = 0; row < kPanelRows; ++row) {
        const int rc = ApplyRowValue(model, row, &InputChannelSettings::offset, v.rows[row].offset,
                                     &CHistogram::ApplyChannelOffset);
        if (rc < 0) return rc;
    }
    for (int row = 0; row < kPanelRows; ++row) {
        const int rc = ApplyRowValue(model, row, &InputChannelSettings::deadTime,
                                     v.rows[row].deadTime, &CHistogram::ApplyDeadTime);
        if (rc < 0) return rc;
    }
    return 0;
}

void ApplyTimeAndStop(const ControlPanelValues& v, CHistogram& model, bool running) {
    const int ms = TimeMs(v.acqTime);
    // The time is compared in whole ms and stored as at least 1 ms; 0.0004 s rounds to 0 and is
    // stored as 1. A running measurement is stopped, cleared and restarted, so no curve mixes two
    // times.
    if (ms != model.m_meas.acqTime) {
        model.m_meas.acqTime = ms > 1 ? ms : 1;
        if (running) {
            model.StopMeasurement();
            model.ClearBeforeStart();
            model.StartMeasurement();
        }
    }
    // The stop count and the overflow flag are compared and applied together, through one call.
    if (v.stopCount != model.m_meas.stopCount || v.stopAt != model.m_meas.stopOnOverflow) {
        model.m_meas.stopCount = v.stopCount;
        model.m_meas.stopOnOverflow = v.stopAt;
        model.ApplyStopOverflow();
    }
}

}  // namespace

int ApplyTriggerRow(const ControlPanelValues& values, CHistogram& model, int row) {
    if (!RowPresent(model, row)) return 0;
    const InputChannelSettings& p = values.rows[row];
    InputChannelSettings& s = *ModelChannel(model, row);
    if (!TriggerDiffers(p, s)) return 0;
    // The whole previous struct is kept, so a refusal restores all five fields at once.
    const InputChannelSettings previous = s;
    s.trigMode = p.trigMode;
    s.cfdZeroCross = p.cfdZeroCross;
    s.cfdLevel = p.cfdLevel;
    s.trigEdge = p.trigEdge;
    s.trigLevel = p.trigLevel;
    const int rc = model.ApplyTriggerSettings(row);
    if (rc < 0) s = previous;  // refused: sent again by the next apply
    return rc;
}

int ApplyPanel(ControlPanelValues& v, CHistogram& model, bool running) {
    ApplyTriggerOutput(v, model);
    ApplyResolution(v, model, running);
    ApplyHistogramOffset(v, model, running);
    ApplyBlock(v, model, running);
    // The old TRES sub-mode is folded into SEQ, and a negative value (the -1 default) leaves the
    // model's sub-mode as it is. A change clears the histogram memory.
    const int subMode = v.subMode == kSubModeTres ? kSubModeSeq : v.subMode;
    if (subMode >= 0 && subMode != model.m_meas.subMode) {
        model.m_meas.subMode = subMode;
        model.ClearHistogramMemory();
    }
    v.subMode = model.m_meas.subMode;
    if (v.syncDivider != model.m_hw.sync.divider) {
        model.m_hw.sync.divider = v.syncDivider;
        model.ApplySyncDivider();
    }
    // Only a channel failure is reported here. It returns before the time, stop and restart
    // settings are applied.
    if (int rc = ApplyChannels(v, model); rc < 0) {
        model.ReportApiError(rc);
        return rc;
    }
    ApplyTimeAndStop(v, model, running);
    // The restart flag is stored in the model only; no apply call follows it.
    model.m_meas.restart = v.restart;
    return 0;
}
