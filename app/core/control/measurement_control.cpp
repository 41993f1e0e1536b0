// The model's histogram measurement: start, stop, the poll of every display tick
// with totals, rates, peak and width, the end of the curves, flags, rates and
// warnings.
#include <algorithm>
#include <climits>
#include <cstring>

#include "control_access.h"
#include "stop_reason.h"

using control::Host;
using control::UsableApi;

namespace {

// Transfer buffer of TS770_GetAllHistograms: channel 0 first. Used on the
// user-interface thread only.
uint32_t g_transfer[kModelInputChannels * kHistogramBins];

// Text buffer of TS770_GetWarningsText (more than the library writes).
char g_warningsText[65536];

int ClampToInt(int64_t value) {
    return static_cast<int>(std::min<int64_t>(std::max<int64_t>(value, INT_MIN), INT_MAX));
}

int ClampToInt(double value) {
    if (!(value > INT_MIN)) return value != value ? 0 : INT_MIN;  // NaN counts as 0
    return value < INT_MAX ? static_cast<int>(value) : INT_MAX;
}

bool BlockUsable(int block) {
    return block >= 0 && block < kCurveBlocks;
}

// Counts a walk from the peak adds to the width: bins until one holds less than half
// the peak count.
int WalkWidth(const uint32_t* counts, int from, int to, int step, uint64_t peak) {
    int width = 0;
    for (int j = from; step < 0 ? j >= to : j <= to; j += step) {
        if (uint64_t{counts[j]} * 2 < peak) break;
        ++width;
    }
    return width;
}

}  // namespace

int CHistogram::CurveCount() const {
    if (m_meas.subMode == kSubModeTres || m_meas.subMode == kSubModeSeq || m_dataSet.tresData ||
        m_dataSet.seqData)
        return 1;
    return std::max(0, std::min(m_instrument.numInputChannels, kModelInputChannels));
}

int CHistogram::StartMeasurement() {
    InstrumentApi* api = UsableApi(*this);
    if (api == nullptr) return kStartNoInstrument;
    const int n = CurveCount();
    // Every block gets its count buffer before anything changes: a start that runs out
    // of memory leaves no trace.
    for (int i = 0; i < n && BlockUsable(m_meas.curBlock + i); ++i) {
        if (control::EnsureCountBuffer(*this, m_meas.curBlock + i) == nullptr) {
            Host(*this).ShowMessage("Not enough memory.");
            return kStartNoMemory;
        }
    }
    if (m_meas.subMode == kSubModeIntegration) {
        for (int64_t& total : m_live.totals) total = 0;
    }
    m_live.prevElapsed = 0;
    m_live.elapsed = 0;
    m_live.startTime = Now();
    double resolution = 0;
    if (api->GetResolution(&resolution) != 0) resolution = 0;
    m_live.warnings = 0;
    UpdateTriggerOutput();

    m_meas.measMode = kMeasModeInteractive;
    for (int i = 0; i < n && BlockUsable(m_meas.curBlock + i); ++i) {
        const int b = m_meas.curBlock + i;
        CurveRecord& c = m_curves[b];
        c = CurveRecord{};
        c.timeOfRecording = static_cast<uint32_t>(m_live.startTime);
        c.hardware = m_hw;
        c.channel = m_inputs[i];
        c.channelIndex = i;
        c.mode = kMeasModeInteractive;
        c.subMode = m_meas.subMode;
        c.binning = m_meas.binning;
        c.resolution = resolution;
        c.offset = m_meas.offset;
        c.acquisitionTime = m_meas.acqTime;
        c.numberOfBins = m_instrument.histLen;
        m_blockValid[b] = 0;
    }
    Host(*this).SetExecutionState(kKeepAwakeWhileMeasuring);
    m_instrument.keepAwakeHeld = 1;
    const int rc = api->StartMeas(m_meas.acqTime);
    if (rc != 0) {
        m_instrument.hardwareActive = 0;
        ReportApiError(rc);
        StopMeasurement();  // lets the computer sleep again
    }
    return rc;
}

int CHistogram::StopMeasurement() {
    int rc = 0;
    if (InstrumentApi* api = UsableApi(*this)) {
        rc = api->StopMeas();
        if (rc != 0) {
            m_instrument.hardwareActive = 0;
            ReportApiError(rc);
        } else {
            UpdateTriggerOutput();
        }
    }
    if (m_instrument.keepAwakeHeld) {
        Host(*this).SetExecutionState(kExecutionContinuous);
        m_instrument.keepAwakeHeld = 0;
    }
    return rc;
}

void CHistogram::GetRates(int* sync, int* channel1, int* channel2) {
    int syncRate = 0;
    int rates[kModelInputChannels] = {};
    if (InstrumentApi* api = UsableApi(*this)) api->GetAllCountRates(&syncRate, rates);
    if (sync) *sync = syncRate;
    if (channel1) *channel1 = rates[0];
    if (channel2) *channel2 = rates[1];
}

int CHistogram::GetFlags(int* flags) {
    InstrumentApi* api = UsableApi(*this);
    if (api == nullptr) return 0;
    int value = 0;
    const int rc = api->GetFlags(&value);
    if (rc == 0) {
        m_live.flags = value;
        if (flags) *flags = value;
    }
    return rc;
}

int CHistogram::IsCtcDone() {
    InstrumentApi* api = UsableApi(*this);
    if (api == nullptr) return 1;
    int status = 0;
    const int rc = api->CTCStatus(&status);
    if (rc < 0) return rc;  // a failure is never "time over"
    return status != 0 ? 1 : 0;
}

// Peak, its time and the full width at half maximum of one block's counts.
static void MeasurePeak(const uint32_t* counts, double resolutionPs, LiveMeasurement& live, int i) {
    int peakBin = 0;
    uint32_t peak = counts[0];
    for (int j = 1; j < kHistogramBins; ++j) {
        if (counts[j] > peak) {
            peak = counts[j];
            peakBin = j;
        }
    }
    live.peakBin[i] = 0;
    live.peakCount[i] = 0;
    live.peakTime[i] = 0;
    live.fwhm[i] = 0;
    if (peak == 0) return;
    int width = 1;
    if (peakBin >= 2) width += WalkWidth(counts, peakBin - 1, 1, -1, peak);
    if (peakBin < kHistogramBins - 1) {
        width += WalkWidth(counts, peakBin + 1, kHistogramBins - 1, 1, peak);
    }
    const double nsPerBin = resolutionPs / 1000.0;
    live.peakBin[i] = peakBin;
    live.peakCount[i] = peak;
    live.peakTime[i] = static_cast<float>(nsPerBin * (peakBin + 0.5));
    live.fwhm[i] = static_cast<float>(nsPerBin * width);
}

static int64_t CopyAndSum(const uint32_t* from, uint32_t* to) {
    std::memcpy(to, from, sizeof(uint32_t) * kHistogramBins);
    uint64_t sum = 0;
    for (int j = 0; j < kHistogramBins; ++j) sum += from[j];
    return static_cast<int64_t>(sum);
}

// Everything a poll reads is read before any of it is kept: a poll that fails part
// way (an instrument pulled out between two reads) leaves the curves, totals, rates
// and peaks as the last whole poll left them, so the curves and the read-outs always
// describe the same poll.
int CHistogram::PollHistograms() {
    InstrumentApi* api = UsableApi(*this);
    if (api == nullptr) return 0;
    m_instrument.lastPollError = 0;
    double elapsed = 0;
    if (int rc = api->GetElapsedMeasTime(&elapsed)) {
        m_instrument.lastPollError = rc;
        return kPollElapsedFailed;
    }
    const int n = CurveCount();
    if (int rc = api->GetAllHistograms(g_transfer);
        rc != 0 && n > 0 && BlockUsable(m_meas.curBlock)) {
        m_instrument.lastPollError = rc;
        ReportApiError(rc);
        return kPollHistogramsFailed;
    }
    int syncRate = 0;
    int inputRates[kModelInputChannels] = {};
    if (int rc = api->GetAllCountRates(&syncRate, inputRates)) {
        m_instrument.lastPollError = rc;
        return kPollRatesFailed;
    }
    KeepPoll(ClampToInt(elapsed), syncRate, inputRates);
    return 0;
}

// The values of a whole poll into the curves and the live measurement.
void CHistogram::KeepPoll(int elapsed, int syncRate, const int (&inputRates)[kModelInputChannels]) {
    m_live.elapsed = elapsed;
    const int n = CurveCount();
    int64_t previous[kModelInputChannels] = {};
    for (int i = 0; i < n && BlockUsable(m_meas.curBlock + i); ++i) {
        const int b = m_meas.curBlock + i;
        previous[i] = m_live.totals[i];
        uint32_t* counts = CountBuffer(b);
        if (counts == nullptr) continue;  // a block without buffer takes no counts
        m_live.totals[i] = CopyAndSum(g_transfer + i * kHistogramBins, counts);
        m_blockHasRunData[b] = 1;
    }
    const bool oscilloscope = m_meas.subMode == kSubModeOscilloscope;
    for (int i = 0; i < n && BlockUsable(m_meas.curBlock + i); ++i) {
        int64_t rate = 0;
        if (oscilloscope) {
            if (m_live.elapsed > 0) rate = m_live.totals[i] * 1000 / m_live.elapsed;
        } else if (m_live.totals[i] > previous[i] && m_live.elapsed > m_live.prevElapsed) {
            rate = (m_live.totals[i] - previous[i]) * 1000 /
                   (int64_t{m_live.elapsed} - m_live.prevElapsed);
        }
        m_live.histCountRates[i] = ClampToInt(rate);
    }
    if (!oscilloscope) {
        m_live.prevElapsed = m_live.elapsed;
        m_live.secondsToGo = ClampToInt((int64_t{m_meas.acqTime} - m_live.elapsed) / 1000);
    }
    m_live.syncRate = syncRate;
    for (int i = 0; i < kModelInputChannels; ++i) m_live.inputRates[i] = inputRates[i];
    const double resolution =
        BlockUsable(m_meas.curBlock) ? m_curves[m_meas.curBlock].resolution : 0.0;
    for (int i = 0; i < n && BlockUsable(m_meas.curBlock + i); ++i) {
        if (const uint32_t* counts = CountBuffer(m_meas.curBlock + i)) {
            MeasurePeak(counts, resolution, m_live, i);
        }
    }
}

void CHistogram::FinishCurves(int failureReason) {
    const int n = CurveCount();
    for (int i = 0; i < n && BlockUsable(m_meas.curBlock + i); ++i) {
        const int b = m_meas.curBlock + i;
        if (!m_blockHasRunData[b]) continue;  // no counts of this run: stays invalid
        CurveRecord& c = m_curves[b];
        if (m_meas.stopOnOverflow && (m_live.flags & FLAG_OVERFLOW)) c.stopReason = 2;
        if (failureReason != 0) c.stopReason = failureReason;
        if (m_live.flags & FLAG_SYSERROR) c.stopReason = -8;
        c.stopAfter = c.stopReason != 0 ? m_live.elapsed : c.acquisitionTime;
        c.histCountRate = c.stopAfter > 0 ? ClampToInt(m_live.totals[i] * 1000 / c.stopAfter) : 0;
        c.syncRate = m_live.syncRate;
        c.inputRate = m_live.inputRates[i];
        c.integralCount = m_live.totals[i];
        c.warnings = m_live.warnings;
        m_blockValid[b] = 1;
        m_rawDataGuid[b].clear();
        // The read-out ends on the finished curve's rate: the last poll's interval
        // rate compares the histogram, which trails the instrument's clock by the
        // events still on their way, with the elapsed time.
        m_live.histCountRates[i] = c.histCountRate;
    }
}

void CHistogram::MarkUserStop() {
    if (m_meas.subMode == kSubModeOscilloscope) return;
    const int n = CurveCount();
    for (int i = 0; i < n && BlockUsable(m_meas.curBlock + i); ++i) {
        m_curves[m_meas.curBlock + i].stopReason = kStopUser;
    }
}

std::string CHistogram::GetWarningsText() {
    InstrumentApi* api = UsableApi(*this);
    if (api == nullptr) return "";
    int sync = 0;
    int rates[kModelInputChannels] = {};
    api->GetAllCountRates(&sync, rates);  // the library derives its warnings from the rates
    int warnings = 0;
    if (api->GetWarnings(&warnings) != 0) warnings = 0;
    m_live.warnings |= warnings;
    const int masked = warnings & static_cast<int>(m_profile.warningsMask);
    if (masked <= 0) return "";
    std::memset(g_warningsText, 0, sizeof g_warningsText);
    if (api->GetWarningsText(g_warningsText, masked) != 0) return "";
    return std::string(g_warningsText, strnlen(g_warningsText, sizeof g_warningsText - 1));
}
