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
constexpr double kPulsesPerSlice = 4096;         // a slice's pulses stay in the cache
constexpr double kCoinFrom = 0.25;               // photon chance per pulse from which to toss
constexpr uint64_t kLearnedAfter = 4096;         // records before the stream's rate is trusted

// Inserts a pulse into a lane kept sorted by time (pulses come nearly in order).
void InsertSorted(std::vector<Pulse>& lane, const Pulse& p) {
    lane.push_back(p);
    size_t i = lane.size() - 1;
    while (i > 0 && lane[i - 1].t > p.t) {
        lane[i] = lane[i - 1];
        --i;
    }
    lane[i] = p;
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
    Derive();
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
    constexpr double kLast = 9.2e18;  // beyond any run, and still a valid conversion
    return ps <= 0 ? 0 : static_cast<uint64_t>(std::min(ps * unitsPerPs_, kLast));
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
    Derive();
    StartState(run_);
    block_.clear();
    blockBuilt_ = false;
    blockPos_ = 0;
    streamBuffer_.clear();
    streamPos_ = 0;
}

// What the options and the run decide once: the photon draw and the slice length.
void TttrGenerator::Derive() {
    periodPs_ = options_.syncHz > 0 ? 1e12 / options_.syncHz : 0;
    unitsPerPs_ = 1.0 / baseResPs_;
    double pulsesPerPs = syncNeeded_ && periodPs_ > 0 ? 1.0 / (divider_ * periodPs_) : 0;
    for (int c = 0; c < 2; ++c) {
        const double hz = options_.channelHz[c];
        photonP_[c] = periodPs_ > 0 ? hz / options_.syncHz : 0;
        if (periodPs_ <= 0) {
            draw_[c] = PhotonDraw::kPoisson;
        } else if (photonP_[c] >= 1) {
            draw_[c] = PhotonDraw::kEveryPulse;
        } else if (photonP_[c] >= kCoinFrom) {
            draw_[c] = PhotonDraw::kCoin;
            coinBelow_[c] = static_cast<uint64_t>(std::ldexp(photonP_[c], 64));
        } else {
            draw_[c] = PhotonDraw::kSkip;
            skipScale_[c] = photonP_[c] > 0 ? -1.0 / std::log1p(-photonP_[c]) : 0;
        }
        if (channelOn_[c] && hz > 0)
            pulsesPerPs += std::min(hz, options_.syncHz > 0 ? options_.syncHz : hz) * 1e-12;
    }
    for (double hz : options_.markerHz) pulsesPerPs += std::max(hz, 0.0) * 1e-12;
    const double units = pulsesPerPs > 0 ? kPulsesPerSlice / (pulsesPerPs * baseResPs_) : 1e18;
    sliceUnits_ =
        static_cast<uint64_t>(std::min(std::max(units, 1.0), static_cast<double>(kT2Period)));
}

// The first laser pulse at or after `from` that carries a photon of input c.
uint64_t TttrGenerator::FirstPhotonPulse(FastRandom& rng, int c, uint64_t from) const {
    switch (draw_[c]) {
        case PhotonDraw::kCoin:
            while (rng.Next() >= coinBelow_[c]) ++from;
            return from;
        case PhotonDraw::kSkip:
            return from + static_cast<uint64_t>(rng.Exponential() * skipScale_[c]);
        default:
            return from;
    }
}

void TttrGenerator::StartState(RunState& s) const {
    s = RunState{};
    s.pipe.Begin(config_);
    for (int c = 0; c < 2; ++c) {
        FastRandom& rng = s.photonRng[c];
        rng.Seed(options_.seed * 4 + static_cast<uint64_t>(c));
        s.nextPhotonPulse[c] = FirstPhotonPulse(rng, c, 0);
        s.nextPoissonPs[c] =
            options_.channelHz[c] > 0 ? rng.Exponential() * (1e12 / options_.channelHz[c]) : kInf;
    }
    s.markerRng.Seed(options_.seed * 4 + 2);
    for (int k = 0; k < 4; ++k) {
        s.nextMarkerPs[k] = options_.markerHz[k] > 0
                                ? s.markerRng.Exponential() * (1e12 / options_.markerHz[k])
                                : kInf;
    }
}

void TttrGenerator::AddMarker(RunState& s, int line, double risePs) const {
    if (line < 0 || line > 3 || ((settings_.markerEnables >> line) & 1) == 0) return;
    const bool rising = ((settings_.markerEdges >> line) & 1) != 0;
    const uint64_t t =
        std::max(s.doneUnits, Units(rising ? risePs : risePs + options_.markerWidthNs * 1000.0));
    // Hold-off: a marker edge within the hold-off after the last accepted one is ignored.
    const uint64_t holdoff = Units(settings_.markerHoldoff * 100000.0);
    if (s.markerSeen[line] && t - s.lastMarkerT[line] < holdoff) return;
    s.markerSeen[line] = true;
    s.lastMarkerT[line] = t;
    Pulse p;
    p.t = t;
    p.kind = PulseKind::kMarker;
    p.channel = static_cast<uint8_t>(1u << line);
    InsertSorted(s.lane[kLaneMarker], p);
}

void TttrGenerator::ProducePhotons(RunState& s, int c, double endPs) const {
    std::vector<Pulse>& lane = s.lane[kLanePhoton0 + c];
    const double hz = options_.channelHz[c];
    const double delayPs = options_.delayPs[c];
    const double tauPs = options_.tauPs[c];
    FastRandom& rng = s.photonRng[c];
    Pulse p;
    p.kind = PulseKind::kPhoton;
    p.channel = static_cast<uint8_t>(c);
    for (;;) {
        double origin;
        if (draw_[c] == PhotonDraw::kPoisson) {
            origin = s.nextPoissonPs[c];
            if (!(origin < endPs)) return;
            s.nextPoissonPs[c] += rng.Exponential() * (1e12 / hz);
        } else {
            origin = static_cast<double>(s.nextPhotonPulse[c]) * periodPs_;
            if (!(origin < endPs)) return;
            s.nextPhotonPulse[c] = FirstPhotonPulse(rng, c, s.nextPhotonPulse[c] + 1);
        }
        const double decay = tauPs > 0 ? rng.Exponential() * tauPs : 0.0;
        p.t = std::max(s.doneUnits, Units(origin + delayPs + decay));
        InsertSorted(lane, p);
    }
}

// Random and scripted marker pulses, in the order of their rising edges (the hold-off
// of a line depends on it).
void TttrGenerator::ProduceMarkers(RunState& s, double endPs) const {
    for (;;) {
        int line = -1;
        double best = endPs;
        for (int k = 0; k < 4; ++k) {
            if (s.nextMarkerPs[k] < best) {
                best = s.nextMarkerPs[k];
                line = k;
            }
        }
        const bool scripted =
            s.scriptedPos < scripted_.size() && scripted_[s.scriptedPos].timeNs * 1000.0 < best;
        if (scripted) {
            const MarkerPulse& m = scripted_[s.scriptedPos++];
            AddMarker(s, m.line, m.timeNs * 1000.0);
        } else if (line >= 0) {
            AddMarker(s, line, best);
            s.nextMarkerPs[line] += s.markerRng.Exponential() * (1e12 / options_.markerHz[line]);
        } else {
            return;
        }
    }
}

// Every pulse whose origin lies before endUnits goes into its lane.
void TttrGenerator::ProduceOrigins(RunState& s, uint64_t endUnits) const {
    const double endPs = static_cast<double>(endUnits) * baseResPs_;
    if (syncNeeded_ && periodPs_ > 0) {
        std::vector<Pulse>& lane = s.lane[kLaneSync];
        Pulse p;
        p.kind = PulseKind::kSync;
        for (;;) {
            const double origin = static_cast<double>(s.nextSync * divider_) * periodPs_;
            if (!(origin < endPs)) break;
            p.t = std::max(s.doneUnits, Units(origin));
            ++s.nextSync;
            lane.push_back(p);
        }
    }
    for (int c = 0; c < 2; ++c) {
        if (channelOn_[c] && options_.channelHz[c] > 0) ProducePhotons(s, c, endPs);
    }
    ProduceMarkers(s, endPs);
}

// The lanes' pulses before endUnits, in time order, through the record path.
void TttrGenerator::Merge(RunState& s, uint64_t endUnits, std::vector<uint32_t>& out) const {
    struct Head {
        const Pulse* at;
        const Pulse* end;
    };
    Head heads[kLanes];
    int active = 0;
    for (auto& lane : s.lane) {
        if (!lane.empty()) heads[active++] = {lane.data(), lane.data() + lane.size()};
    }
    std::vector<Pulse>& merged = s.merged;
    merged.clear();
    if (active == 1) {  // one source alone: its lane is in order already
        const Pulse* p = heads[0].at;
        while (p != heads[0].end && p->t < endUnits) ++p;
        merged.assign(heads[0].at, p);
        heads[0].at = p;
    } else {
        for (;;) {
            int best = -1;
            uint64_t bestT = endUnits;
            for (int l = 0; l < active; ++l) {
                if (heads[l].at != heads[l].end && heads[l].at->t < bestT) {
                    bestT = heads[l].at->t;
                    best = l;
                }
            }
            if (best < 0) break;
            merged.push_back(*heads[best].at++);
        }
    }
    int l = 0;
    for (auto& lane : s.lane) {
        if (lane.empty()) continue;
        lane.erase(lane.begin(), lane.begin() + (heads[l++].at - lane.data()));
    }
    const size_t before = out.size();
    s.pipe.PushAll(merged.data(), merged.size(), out);
    s.pipe.Flush(endUnits, out);
    s.records += out.size() - before;
}

void TttrGenerator::RunSlice(RunState& s, uint64_t endUnits, std::vector<uint32_t>& out) const {
    ProduceOrigins(s, endUnits);
    Merge(s, endUnits, out);
    s.doneUnits = endUnits;
}

void TttrGenerator::RunUntil(RunState& s, uint64_t endUnits, std::vector<uint32_t>& out) const {
    while (s.doneUnits < endUnits) {
        RunSlice(s, std::min(endUnits, s.doneUnits + sliceUnits_), out);
    }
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

// The lock is taken a slice at a time, so that a run's start (under the instrument's
// lock) never waits for more than one slice.
size_t TttrGenerator::Stream(double untilNs, uint32_t* out, size_t maxRecords) {
    FilterCounts counts;
    size_t done = 0;
    for (bool more = true; more;) {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!Active()) return done;
        const uint64_t until = Units(untilNs * 1000.0);
        if (streamPos_ < streamBuffer_.size()) {
            const size_t n = std::min(maxRecords - done, streamBuffer_.size() - streamPos_);
            std::memcpy(out + done, streamBuffer_.data() + streamPos_, n * sizeof(uint32_t));
            streamPos_ += n;
            done += n;
        } else {
            streamBuffer_.clear();
            streamPos_ = 0;
            if (run_.doneUnits < until) {
                RunSlice(run_, std::min(until, run_.doneUnits + sliceUnits_), streamBuffer_);
            }
        }
        more = done < maxRecords && (streamPos_ < streamBuffer_.size() || run_.doneUnits < until);
        if (!more) {
            counts = WithSyncCount(run_.pipe.Counts(),
                                   static_cast<double>(run_.doneUnits) * baseResPs_ / 1000.0);
        }
    }
    if (control_) control_->ReportCounts(counts);
    return done;
}

// Past a FIFO overflow: every source starts afresh at `ns` (the pulses are memoryless),
// and the record path forgets what it held.
void TttrGenerator::SkipTo(double ns) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!Active()) return;
    streamBuffer_.clear();
    streamPos_ = 0;
    const uint64_t to = Units(ns * 1000.0);
    if (to <= run_.doneUnits) return;
    RunState& s = run_;
    const double toPs = static_cast<double>(to) * baseResPs_;
    for (auto& lane : s.lane) {
        const auto keep = std::lower_bound(lane.begin(), lane.end(), to,
                                           [](const Pulse& p, uint64_t t) { return p.t < t; });
        lane.erase(lane.begin(), keep);
    }
    if (periodPs_ > 0) {
        const auto firstSync = static_cast<uint64_t>(std::ceil(toPs / (divider_ * periodPs_)));
        s.nextSync = std::max(s.nextSync, firstSync);
        const auto firstPulse = static_cast<uint64_t>(std::ceil(toPs / periodPs_));
        for (int c = 0; c < 2; ++c) {
            if (s.nextPhotonPulse[c] < firstPulse)
                s.nextPhotonPulse[c] = FirstPhotonPulse(s.photonRng[c], c, firstPulse);
        }
    }
    for (int c = 0; c < 2; ++c) {
        if (s.nextPoissonPs[c] < toPs && options_.channelHz[c] > 0)
            s.nextPoissonPs[c] =
                toPs + s.photonRng[c].Exponential() * (1e12 / options_.channelHz[c]);
    }
    for (int k = 0; k < 4; ++k) {
        if (s.nextMarkerPs[k] < toPs)
            s.nextMarkerPs[k] = toPs + s.markerRng.Exponential() * (1e12 / options_.markerHz[k]);
    }
    while (s.scriptedPos < scripted_.size() && scripted_[s.scriptedPos].timeNs * 1000.0 < toPs)
        ++s.scriptedPos;
    s.pipe.SkipTo(to);
    s.doneUnits = to;
    s.nowPs = std::max(s.nowPs, toPs);
}

double TttrGenerator::StreamedNs() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return static_cast<double>(run_.doneUnits) * baseResPs_ / 1000.0;
}

double TttrGenerator::RecordsPerNs() const {
    std::lock_guard<std::mutex> lock(mutex_);
    if (run_.records >= kLearnedAfter && run_.doneUnits > 0)
        return static_cast<double>(run_.records) /
               (static_cast<double>(run_.doneUnits) * baseResPs_ / 1000.0);
    return ExpectedRecordsPerNs();
}

// Before the stream has shown its rate: the pulses that become records.
double TttrGenerator::ExpectedRecordsPerNs() const {
    if (!Active()) return 0;
    double hz = 0;
    if (!config_.t3 && config_.recordSync && options_.syncHz > 0) hz += options_.syncHz / divider_;
    for (int c = 0; c < 2; ++c) {
        if (!channelOn_[c]) continue;
        hz += options_.syncHz > 0 ? std::min(options_.channelHz[c], options_.syncHz)
                                  : (config_.t3 ? 0 : options_.channelHz[c]);
    }
    for (int k = 0; k < 4; ++k) {
        if ((settings_.markerEnables >> k) & 1) hz += options_.markerHz[k];
    }
    return std::max(hz * 1e-9, 1e-6);
}

// A fresh run of whole overflow periods until the block holds enough records.
void TttrGenerator::BuildBlockLocked() {
    blockBuilt_ = true;
    block_.clear();
    RunState s;
    StartState(s);
    if (config_.t3 && periodPs_ <= 0) return;  // no sync, no T3 records
    uint64_t periods = 0;
    uint64_t end = 0;
    while (block_.size() < options_.blockRecords && periods < kMaxBlockPeriods) {
        ++periods;
        if (config_
                .t3) {  // the time of the sync that overflows the counter (as the pipeline has it)
            end = static_cast<uint64_t>(static_cast<double>(periods * kT3Period) *
                                        (config_.syncPeriodPs / config_.baseResPs));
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
