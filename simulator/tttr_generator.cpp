#include "tttr_generator.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace sim {

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr uint64_t kT2Period = 1ull << 25;
constexpr uint64_t kT3Period = 1024;
constexpr uint64_t kMaxBlockPeriods = 1u << 16;  // a block never takes longer to build
enum Source { kSourceSync = 0, kSourcePhoton0 = 1, kSourceMarker0 = 3, kSourceScripted = 7 };

double Uniform01(std::mt19937_64& rng) {  // (0, 1]
    return (static_cast<double>(rng() >> 11) + 1.0) * (1.0 / 9007199254740992.0);
}

double Exponential(std::mt19937_64& rng, double mean) {
    return mean > 0 ? -std::log(Uniform01(rng)) * mean : 0.0;
}

}  // namespace

TttrGenerator::TttrGenerator(std::shared_ptr<TttrControl> control,
                             const TttrGeneratorOptions& options)
    : control_(std::move(control)) {
    SetOptions(options);
}

void TttrGenerator::SetOptions(const TttrGeneratorOptions& options) {
    std::lock_guard<std::mutex> lock(mutex_);
    options_ = options;
    scripted_ = options.markerPulses;
    std::stable_sort(
        scripted_.begin(), scripted_.end(),
        [](const MarkerPulse& a, const MarkerPulse& b) { return a.timeNs < b.timeNs; });
    blockBuilt_ = false;
}

TttrGeneratorOptions TttrGenerator::Options() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return options_;
}

SignalRates TttrGenerator::Rates() const {
    std::lock_guard<std::mutex> lock(mutex_);
    SignalRates r;
    r.syncHz = options_.syncHz;
    r.channelHz[0] = options_.channelHz[0];
    r.channelHz[1] = options_.channelHz[1];
    return r;
}

FilterCounts TttrGenerator::Counts() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return blockBuilt_ ? blockCounts_ : run_.pipe.Counts();
}

uint64_t TttrGenerator::Units(double ps) const {
    return ps <= 0 ? 0 : static_cast<uint64_t>(ps / baseResPs_);
}

void TttrGenerator::BeginRun(const RunContext& run) {
    // The instrument's own settings first: Snapshot takes the instrument's lock, which
    // the engine's start handler already holds on this thread.
    const TttrSettings settings = control_ ? control_->Snapshot() : TttrSettings{};
    std::lock_guard<std::mutex> lock(mutex_);
    mode_ = run.modeCode;
    baseResPs_ = run.baseResolutionPs > 0 ? run.baseResolutionPs : 5;
    channels_ = run.channels;
    divider_ = std::max(1, run.settings.SyncDivider());
    for (int c = 0; c < 2; ++c) channelOn_[c] = c < channels_ && run.settings.input[c + 1].enabled;
    settings_ = settings;
    config_ = PipelineConfig{};
    config_.t3 = mode_ == 3;
    config_.holdUnits = static_cast<uint64_t>(settings.holdTimeMs * 1e9 / baseResPs_);
    config_.dtimeShift = static_cast<unsigned>(std::min(std::max(run.settings.binning, 0), 31));
    config_.recordSync = settings.syncChannelEnabled;
    config_.oneOverflowAsZero = options_.oneOverflowAsZero;
    config_.filterEnabled = settings.filter.enabled;
    config_.testMode = settings.testMode;
    config_.filter = settings.filter;
    config_.baseResPs = baseResPs_;
    config_.syncPeriodPs =
        config_.t3 && options_.syncHz > 0 ? divider_ * 1e12 / options_.syncHz : 0;
    // T2 sync pulses are generated only when they are recorded or the filter sees them.
    syncNeeded_ =
        !config_.t3 &&
        (config_.recordSync || ((config_.filterEnabled || config_.testMode) &&
                                ((config_.filter.useMask | config_.filter.passMask) & 0x100) != 0));
    StartState(run_);
    block_.clear();
    blockBuilt_ = false;
    blockPos_ = 0;
}

void TttrGenerator::StartState(RunState& s) const {
    s = RunState{};
    s.pipe.Begin(config_);
    s.rng.seed(options_.seed);
    for (int c = 0; c < 2; ++c) {
        const double p = options_.syncHz > 0 ? options_.channelHz[c] / options_.syncHz : 0;
        s.nextPhotonPulse[c] = 0;
        if (p > 0 && p < 1) {
            s.nextPhotonPulse[c] =
                static_cast<uint64_t>(std::floor(std::log(Uniform01(s.rng)) / std::log1p(-p)));
        }
        s.nextPoissonPs[c] =
            options_.channelHz[c] > 0 ? Exponential(s.rng, 1e12 / options_.channelHz[c]) : kInf;
    }
    for (int k = 0; k < 4; ++k) {
        s.nextMarkerPs[k] =
            options_.markerHz[k] > 0 ? Exponential(s.rng, 1e12 / options_.markerHz[k]) : kInf;
    }
}

// The earliest origin (pulse time, before delays) of the next pulse of any source.
double TttrGenerator::NextOrigin(const RunState& s, int* source) const {
    const double periodPs = options_.syncHz > 0 ? 1e12 / options_.syncHz : 0;
    double best = kInf;
    auto consider = [&](double t, int src) {
        if (t < best) {
            best = t;
            *source = src;
        }
    };
    if (periodPs > 0 && syncNeeded_)
        consider(static_cast<double>(s.nextSync * divider_) * periodPs, kSourceSync);
    for (int c = 0; c < 2; ++c) {
        if (!channelOn_[c] || options_.channelHz[c] <= 0) continue;
        consider(periodPs > 0 ? static_cast<double>(s.nextPhotonPulse[c]) * periodPs
                              : s.nextPoissonPs[c],
                 kSourcePhoton0 + c);
    }
    for (int k = 0; k < 4; ++k) consider(s.nextMarkerPs[k], kSourceMarker0 + k);
    if (s.scriptedPos < scripted_.size())
        consider(scripted_[s.scriptedPos].timeNs * 1000.0, kSourceScripted);
    return best;
}

void TttrGenerator::AddMarker(RunState& s, int line, double risePs) const {
    if (line < 0 || line > 3 || ((settings_.markerEnables >> line) & 1) == 0) return;
    const bool rising = ((settings_.markerEdges >> line) & 1) != 0;
    const uint64_t t = Units(rising ? risePs : risePs + options_.markerWidthNs * 1000.0);
    // Hold-off: a marker edge within the hold-off after the last accepted one is ignored.
    const uint64_t holdoff = Units(settings_.markerHoldoff * 100000.0);
    if (s.markerSeen[line] && t - s.lastMarkerT[line] < holdoff) return;
    s.markerSeen[line] = true;
    s.lastMarkerT[line] = t;
    Pulse p;
    p.t = t;
    p.kind = PulseKind::kMarker;
    p.channel = static_cast<uint8_t>(1u << line);
    s.heap.push(p);
}

void TttrGenerator::Produce(RunState& s, int source) const {
    const double periodPs = options_.syncHz > 0 ? 1e12 / options_.syncHz : 0;
    if (source == kSourceSync) {
        Pulse p;
        p.t = Units(static_cast<double>(s.nextSync * divider_) * periodPs);
        p.kind = PulseKind::kSync;
        p.syncIndex = s.nextSync++;
        s.heap.push(p);
    } else if (source < kSourceMarker0) {
        const int c = source - kSourcePhoton0;
        double origin;
        if (periodPs > 0) {
            origin = static_cast<double>(s.nextPhotonPulse[c]) * periodPs;
            const double prob = options_.channelHz[c] / options_.syncHz;
            uint64_t skip = 1;
            if (prob < 1)
                skip += static_cast<uint64_t>(
                    std::floor(std::log(Uniform01(s.rng)) / std::log1p(-prob)));
            s.nextPhotonPulse[c] += skip;
        } else {
            origin = s.nextPoissonPs[c];
            s.nextPoissonPs[c] += Exponential(s.rng, 1e12 / options_.channelHz[c]);
        }
        Pulse p;
        p.t = Units(origin + options_.delayPs[c] + Exponential(s.rng, options_.tauPs[c]));
        p.kind = PulseKind::kPhoton;
        p.channel = static_cast<uint8_t>(c);
        s.heap.push(p);
    } else if (source < kSourceScripted) {
        const int k = source - kSourceMarker0;
        AddMarker(s, k, s.nextMarkerPs[k]);
        s.nextMarkerPs[k] += Exponential(s.rng, 1e12 / options_.markerHz[k]);
    } else {
        const MarkerPulse& m = scripted_[s.scriptedPos++];
        AddMarker(s, m.line, m.timeNs * 1000.0);
    }
}

void TttrGenerator::RunUntil(RunState& s, uint64_t endUnits, std::vector<uint32_t>& out) const {
    const double endPs = static_cast<double>(endUnits) * baseResPs_;
    int source = 0;
    while (NextOrigin(s, &source) < endPs) Produce(s, source);
    while (!s.heap.empty() && s.heap.top().t < endUnits) {
        const Pulse p = s.heap.top();
        s.heap.pop();
        s.pipe.Push(p, out);
    }
    s.pipe.Flush(endUnits, out);
}

// The counting time, and in T3 the syncs (no events there, but the filter's sync input).
FilterCounts TttrGenerator::WithSyncCount(FilterCounts counts, double countedNs) const {
    counts.countedNs = countedNs;
    if (config_.t3 && config_.syncPeriodPs > 0) {
        counts.in[0] = counts.out[0] =
            static_cast<uint64_t>(countedNs * 1000.0 / config_.syncPeriodPs);
    }
    return counts;
}

void TttrGenerator::Generate(double durationNs, std::vector<uint32_t>& out) {
    FilterCounts counts;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!Active() || durationNs <= 0) return;
        run_.nowPs += durationNs * 1000.0;
        RunUntil(run_, Units(run_.nowPs), out);
        counts = WithSyncCount(run_.pipe.Counts(), run_.nowPs / 1000.0);
    }
    if (control_) control_->ReportCounts(counts);
}

// A fresh run of whole overflow periods until the block holds enough records.
void TttrGenerator::BuildBlockLocked() {
    blockBuilt_ = true;
    block_.clear();
    RunState s;
    StartState(s);
    const double periodPs = options_.syncHz > 0 ? 1e12 / options_.syncHz : 0;
    if (config_.t3 && periodPs <= 0) return;  // no sync, no T3 records
    uint64_t periods = 0;
    uint64_t end = 0;
    while (block_.size() < options_.blockRecords && periods < kMaxBlockPeriods) {
        ++periods;
        if (config_
                .t3) {  // the time of the sync that overflows the counter (as the pipeline has it)
            end = static_cast<uint64_t>(static_cast<double>(periods * kT3Period) *
                                        config_.syncPeriodPs / config_.baseResPs);
        } else {
            end = periods * kT2Period;
        }
        RunUntil(s, end, block_);
    }
    s.pipe.EndBlock(end, block_);
    blockCounts_ = WithSyncCount(s.pipe.Counts(), static_cast<double>(end) * baseResPs_ / 1000.0);
}

std::vector<uint32_t> TttrGenerator::Block() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!blockBuilt_ && Active()) BuildBlockLocked();
    return block_;
}

size_t TttrGenerator::Fill(uint32_t* out, size_t maxRecords) {
    FilterCounts counts;
    bool report = false;
    size_t done = 0;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!Active()) return 0;
        if (!blockBuilt_) {
            BuildBlockLocked();
            counts = blockCounts_;
            report = true;
        }
        if (block_.empty()) return 0;
        while (done < maxRecords) {
            const size_t n = std::min(maxRecords - done, block_.size() - blockPos_);
            std::memcpy(out + done, block_.data() + blockPos_, n * sizeof(uint32_t));
            done += n;
            blockPos_ = (blockPos_ + n) % block_.size();
        }
    }
    if (report && control_) control_->ReportCounts(counts);
    return done;
}

}  // namespace sim
