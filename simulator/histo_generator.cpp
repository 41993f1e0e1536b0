/*
 * Produces histogramming-mode event records for the measurement engine in three ways, all sharing
 * one random generator and the photon counters. Generate draws a Poisson number of photons per
 * channel for a time span. Fill cycles through a precomputed block. Stream emits photons at exact
 * channel rates up to a given time, and SkipTo jumps ahead. Each photon's time is sampled from the
 * channel's decay shape, binned through the run's offset and binning, and may be followed by a
 * record the library must skip. Public methods other than the constructor lock the mutex, and the
 * private helpers rely on it being held.
 */
#include "histo_generator.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace sim {

namespace {

// This is the largest value the 19-bit bin field (bits 10-28) can hold. Encode drops photons whose
// bin lies beyond it.
constexpr int kMaxBin = 524287;

// Share of an exponential decay (time constant tau, starting at 0) inside [a, b).
double DecayShare(double a, double b, double tau) {
    // Gives the integral of a normalized decay over [a, b), with a clipped to 0. For example, a =
    // -100, b = 1500 and tau = 1500 give 1 - e^-1, about 0.632.
    if (b <= 0) return 0;
    a = std::max(a, 0.0);
    return std::exp(-a / tau) - std::exp(-b / tau);
}

}  // namespace

HistoGenerator::HistoGenerator(const HistoGeneratorOptions& options)
    : options_(options), rng_(options.seed) {}

void HistoGenerator::SetOptions(const HistoGeneratorOptions& options) {
    std::lock_guard<std::mutex> lock(mutex_);
    options_ = options;
    // Reseeding makes the same options yield the same records. Dropping the block makes Fill
    // rebuild it at the new rates.
    rng_.seed(options.seed);
    block_.clear();
}

HistoGeneratorOptions HistoGenerator::Options() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return options_;
}

void HistoGenerator::BeginRun(const RunContext& run) {
    std::lock_guard<std::mutex> lock(mutex_);
    run_ = run;
    runPhotons_ = 0;
    // Streaming restarts from time 0, so each run's streamed photon count starts from nothing.
    streamed_[0] = streamed_[1] = 0;
    streamNs_ = 0;
    block_.clear();  // binning or offset may have changed: the full-speed block is rebuilt
    blockPos_ = 0;
}

SignalRates HistoGenerator::Rates() const {
    std::lock_guard<std::mutex> lock(mutex_);
    SignalRates r;
    r.syncHz = options_.syncHz;
    r.channelHz[0] = options_.channelHz[0];
    r.channelHz[1] = run_.channels > 1 ? options_.channelHz[1] : 0;
    return r;
}

uint64_t HistoGenerator::PhotonRecords() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return photons_;
}

uint64_t HistoGenerator::RunPhotonRecords() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return runPhotons_;
}

double HistoGenerator::ChannelHz(int channel) const {
    // This helper takes no lock. Channels at or beyond the run's channel count (capped at 2) are
    // silent, and negative rates count as 0.
    if (channel >= std::min(run_.channels, 2)) return 0;
    return std::max(options_.channelHz[channel], 0.0);
}

// When channel's next streamed photon comes (infinity for a silent channel).
double HistoGenerator::NextStreamNs(int channel) const {
    const double hz = ChannelHz(channel);
    if (hz <= 0) return std::numeric_limits<double>::infinity();
    // For example, at 200 kHz with two photons already streamed, the third comes at 3 / 200e3 s,
    // which is 15000 ns.
    return static_cast<double>(streamed_[channel] + 1) / hz * 1e9;
}

// Photons of `channel` due by `ns` (a division by 1e9 keeps whole results exact).
uint64_t HistoGenerator::Due(int channel, double ns) const {
    // For example, 200e3 × 15000 / 1e9 gives exactly 3, so the photon due at 15000 ns is included.
    return static_cast<uint64_t>(std::floor(ChannelHz(channel) * ns / 1e9));
}

size_t HistoGenerator::Stream(double untilNs, uint32_t* out, size_t maxRecords) {
    std::lock_guard<std::mutex> lock(mutex_);
    const uint64_t due[2] = {Due(0, untilNs), Due(1, untilNs)};
    std::vector<uint32_t> one;
    size_t done = 0;
    while (done < maxRecords) {
        const bool more[2] = {streamed_[0] < due[0], streamed_[1] < due[1]};
        if (!more[0] && !more[1]) {
            streamNs_ = std::max(streamNs_, untilNs);
            return done;
        }
        // Takes the channel whose next photon is earliest, with channel 0 winning ties, so the
        // records come in time order.
        const int ch = more[0] && (!more[1] || NextStreamNs(0) <= NextStreamNs(1)) ? 0 : 1;
        streamNs_ = std::max(streamNs_, std::min(NextStreamNs(ch), untilNs));
        // The photon counts as streamed even when Encode drops it, so the schedule stays at n /
        // rate.
        ++streamed_[ch];
        one.clear();
        AppendPhotons(ch, 1, one);
        // A skipped record that no longer fits goes: the stream is the host's, not a test's.
        for (size_t i = 0; i < one.size() && done < maxRecords; ++i) out[done++] = one[i];
    }
    // This is reached only when out is full. streamNs_ stays at the last photon's time, so the
    // next call continues from there.
    return done;
}

void HistoGenerator::SkipTo(double ns) {
    std::lock_guard<std::mutex> lock(mutex_);
    // SkipTo never moves backwards. Photons due before ns are marked as streamed without being
    // generated.
    if (ns <= streamNs_) return;
    for (int ch = 0; ch < 2; ++ch) {
        streamed_[ch] = std::max(streamed_[ch], Due(ch, ns));
    }
    streamNs_ = ns;
}

double HistoGenerator::StreamedNs() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return streamNs_;
}

double HistoGenerator::RecordsPerNs() const {
    std::lock_guard<std::mutex> lock(mutex_);
    // For example, 300 kHz in total with a skipFraction of 0.1 gives 3e5 × 1e-9 × 1.1, which is
    // 3.3e-4 records per ns.
    return (ChannelHz(0) + ChannelHz(1)) * 1e-9 * (1.0 + options_.skipFraction);
}

double HistoGenerator::SampleTimePs(int channel) {
    const DecayShape& s = options_.shape[channel];
    const double periodPs = 1e12 / options_.syncHz;
    std::uniform_real_distribution<double> uni(0.0, 1.0);
    // Background photons are uniform over one sync period (50000 ps at 20 MHz). Other photons pick
    // the first decay by fraction1, or always the first when tau2Ps ≤ 0, and the delayed time is
    // folded into the period.
    if (uni(rng_) < s.background) return uni(rng_) * periodPs;
    const bool first = s.tau2Ps <= 0 || uni(rng_) < s.fraction1;
    std::exponential_distribution<double> decay(1.0 / (first ? s.tau1Ps : s.tau2Ps));
    return std::fmod(s.delayPs + decay(rng_), periodPs);
}

bool HistoGenerator::Encode(int channel, double timePs, uint32_t* record) {
    // For example, timePs 5000, base resolution 5, offset 200 and binning 2 give units 1000,
    // shifted 800 and bin 200.
    const double units = std::floor(timePs / run_.baseResolutionPs);
    const double shifted = units - static_cast<double>(run_.settings.offsetUnits);
    if (shifted < 0) return false;
    const double bin = std::floor(shifted / std::ldexp(1.0, run_.settings.binning));
    if (bin > kMaxBin) return false;
    const uint32_t filler = static_cast<uint32_t>(rng_()) & 0x3FF;
    *record = static_cast<uint32_t>(channel) << 29 | static_cast<uint32_t>(bin) << 10 | filler;
    return true;
}

void HistoGenerator::AppendPhotons(int channel, uint64_t count, std::vector<uint32_t>& out) {
    std::uniform_real_distribution<double> uni(0.0, 1.0);
    for (uint64_t i = 0; i < count; ++i) {
        uint32_t record = 0;
        if (Encode(channel, SampleTimePs(channel), &record)) {
            out.push_back(record);
            ++photons_;
            ++runPhotons_;
        }
        // A skip record is considered after every photon, even a dropped one. It keeps the photon
        // record's channel, bin and filler bits, but replaces bits 30-31.
        if (options_.skipFraction > 0 && uni(rng_) < options_.skipFraction) {
            // Half special records (bit 31), half with bit 30 alone; both carry a bin
            // pattern that would count if the library did not skip them.
            out.push_back((uni(rng_) < 0.5 ? 0x80000000u : 0x40000000u) | (record & 0x3FFFFFFF));
        }
    }
}

void HistoGenerator::Generate(double durationNs, std::vector<uint32_t>& out) {
    std::lock_guard<std::mutex> lock(mutex_);
    for (int ch = 0; ch < std::min(run_.channels, 2); ++ch) {
        // For example, 200 kHz over 1e6 ns gives a Poisson mean of 200 photons.
        const double mean = options_.channelHz[ch] * durationNs * 1e-9;
        if (mean <= 0) continue;
        std::poisson_distribution<uint64_t> n(mean);
        AppendPhotons(ch, n(rng_), out);
    }
}

void HistoGenerator::BuildBlock() {
    block_.clear();
    block_.reserve(options_.blockRecords);
    // Channels are mixed in proportion to their rates. With a total rate of 0 the block stays
    // empty and Fill returns 0.
    const double total = options_.channelHz[0] + (run_.channels > 1 ? options_.channelHz[1] : 0);
    std::uniform_real_distribution<double> uni(0.0, 1.0);
    while (block_.size() < options_.blockRecords && total > 0) {
        const int ch = uni(rng_) * total < options_.channelHz[0] ? 0 : 1;
        AppendPhotons(ch, 1, block_);
    }
    // The last photon may bring a trailing skip record that overshoots blockRecords by one, so the
    // block is trimmed back.
    block_.resize(std::min(block_.size(), options_.blockRecords));
    blockPos_ = 0;
}

size_t HistoGenerator::Fill(uint32_t* out, size_t maxRecords) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (block_.empty()) BuildBlock();
    if (block_.empty()) return 0;
    size_t done = 0;
    while (done < maxRecords) {
        const size_t n = std::min(maxRecords - done, block_.size() - blockPos_);
        std::memcpy(out + done, block_.data() + blockPos_, n * sizeof(uint32_t));
        done += n;
        // The block repeats endlessly. For example, with a 1000-record block at position 900 and a
        // request of 250, it copies 100 then 150 records and ends at position 150.
        blockPos_ = (blockPos_ + n) % block_.size();
    }
    return done;
}

double HistoGenerator::ExpectedFraction(int channel, int bin) const {
    std::lock_guard<std::mutex> lock(mutex_);
    const DecayShape& s = options_.shape[channel];
    const double periodPs = 1e12 / options_.syncHz;
    const double widthUnits = std::ldexp(1.0, run_.settings.binning);
    // Bin edges in ps (a time lands in the bin when its whole base units do).
    const double a = (run_.settings.offsetUnits + bin * widthUnits) * run_.baseResolutionPs;
    const double b = a + widthUnits * run_.baseResolutionPs;
    // A bin that starts past the sync period cannot be hit, because SampleTimePs folds every time
    // into the period. A bin straddling the period end counts only its inside part.
    if (a >= periodPs) return 0;
    const double bEff = std::min(b, periodPs);
    double decay = 0;
    // Decay tails that run past a period fold onto the same phase, matching the fmod in
    // SampleTimePs. Eight periods are summed.
    for (int fold = 0; fold < 8; ++fold) {  // decays that run past a period fold over
        const double lo = a + fold * periodPs - s.delayPs, hi = bEff + fold * periodPs - s.delayPs;
        const double share1 = DecayShare(lo, hi, s.tau1Ps);
        const double share2 = s.tau2Ps > 0 ? DecayShare(lo, hi, s.tau2Ps) : 0;
        decay += s.tau2Ps > 0 ? s.fraction1 * share1 + (1 - s.fraction1) * share2 : share1;
    }
    return s.background * (bEff - a) / periodPs + (1 - s.background) * decay;
}

}  // namespace sim
