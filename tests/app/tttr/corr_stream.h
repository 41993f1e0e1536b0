#pragma once
// Test streams for the correlator: T2 or T3 event records together with the photons
// they stand for (raw time with overflows, channel field), and a brute-force reference
// that counts photon pairs directly.

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

struct TruthPhoton {
    uint64_t raw;  // raw time (T2 tag units or T3 syncs), overflows included
    uint32_t channel;
};

struct TestStream {
    std::vector<uint32_t> records;
    std::vector<TruthPhoton> photons;
    uint64_t lastRaw = 0;  // raw time of the last photon or overflow
};

struct StreamShape {
    bool t2 = true;
    int photons = 1000;
    uint64_t startOverflows = 0;  // overflow periods before the first photon
    uint32_t meanGap = 4;         // mean raw gap between photons, in raw units
    uint32_t channels = 4;        // channel fields 0 .. channels-1
    uint32_t seed = 1;
    uint64_t startOffset = 0;  // raw units after those periods where the photons begin
    int darkBefore = -1;       // a dark stretch of `darkRaw` raw units before this photon
    uint64_t darkRaw = 0;
};

// Emits overflow records for `periods` periods, mixing counts of 1, count 0 (also 1)
// and larger counts.
inline void EmitOverflows(TestStream& s, bool t2, uint64_t periods, std::mt19937& rng) {
    const uint32_t maxCount = t2 ? 0x1FFFFFFu : 0x3FFu;
    while (periods > 0) {
        uint64_t n = 1 + rng() % 3;
        if (n > periods) n = periods;
        if (n > maxCount) n = maxCount;
        const uint32_t field = (n == 1 && rng() % 2 == 0) ? 0u : static_cast<uint32_t>(n);
        s.records.push_back(0xFE000000u | field);
        periods -= n;
    }
}

inline TestStream MakeStream(const StreamShape& shape) {
    std::mt19937 rng(shape.seed);
    TestStream s;
    const uint64_t period = shape.t2 ? (1ull << 25) : 1024;
    const uint32_t stampMask = shape.t2 ? 0x1FFFFFFu : 0x3FFu;
    const uint64_t maxCount = shape.t2 ? 0x1FFFFFFu : 0x3FFu;
    uint64_t emittedPeriods = 0;
    while (shape.startOverflows - emittedPeriods > 3) {  // get far quickly: large counts
        const uint64_t n = std::min(maxCount, shape.startOverflows - emittedPeriods - 3);
        s.records.push_back(0xFE000000u | static_cast<uint32_t>(n));
        emittedPeriods += n;
    }
    EmitOverflows(s, shape.t2, shape.startOverflows - emittedPeriods, rng);
    emittedPeriods = shape.startOverflows;
    uint64_t raw = emittedPeriods * period + shape.startOffset;
    std::exponential_distribution<double> gap(1.0 / shape.meanGap);
    for (int i = 0; i < shape.photons; ++i) {
        raw += static_cast<uint64_t>(gap(rng));
        if (rng() % 200 == 0) raw += period * (rng() % 4);  // a long dark stretch
        if (i == shape.darkBefore) raw += shape.darkRaw;
        const uint64_t periods = raw / period;
        EmitOverflows(s, shape.t2, periods - emittedPeriods, rng);
        emittedPeriods = periods;
        const uint32_t channel = rng() % shape.channels;
        const uint32_t stamp = static_cast<uint32_t>(raw % period) & stampMask;
        const uint32_t dtime = shape.t2 ? 0 : (rng() & 0x7FFF) << 10;
        s.records.push_back(channel << 25 | dtime | stamp);
        s.photons.push_back({raw, channel});
        if (rng() % 50 == 0) s.records.push_back(0x80000000u | (1u + rng() % 15) << 25 | stamp);
        if (rng() % 80 == 0) s.records.push_back(0x80000000u | (16u + rng() % 40) << 25);
    }
    s.lastRaw = shape.photons > 0 ? raw : emittedPeriods * period;
    if (emittedPeriods * period > s.lastRaw) s.lastRaw = emittedPeriods * period;
    return s;
}

struct ReferenceResult {
    std::vector<double> gAA, gAB, gBB, gBA;
    uint64_t nA = 0, nB = 0;
    double span = 0;  // correlator units
};

// Photon pairs per lag window (result index j: window j), and the start photons.
struct PairCounts {
    std::vector<int64_t> aa, ab, bb, ba;
    uint64_t nA = 0, nB = 0;
    int64_t pending = 0;  // from the first photon never used as a start photon to the newest

    void Add(const PairCounts& o) {
        for (size_t j = 0; j < aa.size(); ++j) {
            aa[j] += o.aa[j], ab[j] += o.ab[j], bb[j] += o.bb[j], ba[j] += o.ba[j];
        }
        nA += o.nA, nB += o.nB;
    }
};

// Direct pair counting over `photons` (correlator time = raw / subsampling), with the
// engine's rule for start photons: those more than the maximum lag before the newest.
inline PairCounts BrutePairs(const std::vector<TruthPhoton>& photons, uint64_t subsampling,
                             const std::vector<uint32_t>& lags, uint32_t maskA, uint32_t maskB) {
    const size_t n = lags.size();
    PairCounts r;
    r.aa.assign(n, 0), r.ab = r.bb = r.ba = r.aa;
    std::vector<uint64_t> t;
    for (const TruthPhoton& p : photons) t.push_back(p.raw / subsampling);
    auto inA = [&](size_t k) { return ((maskA & 0xFF) >> photons[k].channel % 32) & 1; };
    auto inB = [&](size_t k) { return ((maskB & 0xFF) >> photons[k].channel % 32) & 1; };
    const uint64_t maxLag = lags.back();
    for (size_t s = 0; s < t.size(); ++s) {
        if (t.back() - t[s] <= maxLag) {
            r.pending = static_cast<int64_t>(t.back() - t[s]);
            break;
        }
        if (inA(s)) ++r.nA;
        if (inB(s)) ++r.nB;
        for (size_t p = s + 1; p < t.size() && t[p] - t[s] <= maxLag; ++p) {
            const uint64_t d = t[p] - t[s];
            // Window j covers (lags[j-1], lags[j]]: the first lag not below d.
            const size_t j =
                static_cast<size_t>(std::lower_bound(lags.begin(), lags.end(), d) - lags.begin());
            if (inA(s)) {
                r.aa[j] += inA(p);
                r.ab[j] += inB(p);
            }
            if (inB(s)) {
                r.bb[j] += inB(p);
                r.ba[j] += inA(p);
            }
        }
    }
    return r;
}

// The engine's normalisation of pair counts over a time span (correlator units).
inline ReferenceResult Normalise(const PairCounts& c, const std::vector<uint32_t>& lags,
                                 double span) {
    const int n = static_cast<int>(lags.size());
    ReferenceResult r;
    for (auto* g : {&r.gAA, &r.gAB, &r.gBB, &r.gBA}) g->assign(640, 0.0);
    r.nA = c.nA, r.nB = c.nB, r.span = span;
    const double nA = static_cast<double>(r.nA), nB = static_cast<double>(r.nB);
    for (int j = 1; j <= n - 2; ++j) {
        const double w = lags[j] - lags[j - 1];
        if (nA) r.gAA[j] = r.span / (nA * nA) * c.aa[j] / w - 1;
        if (nB) r.gBB[j] = r.span / (nB * nB) * c.bb[j] / w - 1;
        if (nA && nB) {
            r.gAB[j] = r.span / (nA * nB) * c.ab[j] / w - 1;
            r.gBA[j] = r.span / (nA * nB) * c.ba[j] / w - 1;
        }
    }
    return r;
}

// Pair counts and normalisation of one uninterrupted run from `startTime` (correlator
// units) to the raw time `currentRaw`.
inline ReferenceResult BruteForce(const std::vector<TruthPhoton>& photons, uint64_t subsampling,
                                  const std::vector<uint32_t>& lags, uint32_t maskA, uint32_t maskB,
                                  uint64_t currentRaw, int64_t startTime) {
    const PairCounts c = BrutePairs(photons, subsampling, lags, maskA, maskB);
    const int64_t current = static_cast<int64_t>(currentRaw / subsampling);
    return Normalise(c, lags, static_cast<double>(current - c.pending - startTime));
}
