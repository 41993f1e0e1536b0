#pragma once
// Counting a run of neighbouring lags of a tile by a histogram of the photons in time
// (part of the rank counting, corr_rank.h). For the short lags the windows of the lags of
// an octave lie a few units apart and overlap for the most part: instead of reading the
// photons of each lag's window, the photons of all of them are counted once into
// histograms by time (c_A, c_B: photons of A and of B at each unit), and each lag's sums
//   sum over partners in X of R_Y(t - t0 - lag) = sum over u = 1 .. span of
//                                                 c_X(t0 + lag + u) * R_Y(u)
// go over the units of the span, a vector register's width at a time, where the photons
// are dense. The
// running count of all photons gives each lag's pointer at the tile's last start photon.
// Sums are modulo 2^32, as the ranks'.

#include <cstdint>
#include <cstring>

#include "corr_counter.h"
#include "corr_walk.h"

// The most units that a run's histograms cover (the scratch holds this many and a step).
inline constexpr uint32_t kCorrRankHistogramUnits = 4096;
// Per histogram: kCorrRankHistogramUnits + 16 entries; three histograms.
inline constexpr uint32_t kCorrRankHistogramScratch = 3 * (kCorrRankHistogramUnits + 16);

namespace corr_rank {

// The end of the run of lags from q on that a histogram counts more cheaply than the
// photon steps (q itself where none does): `span` and `density` (photons per unit) are
// the tile's, `perPhoton` the steps' cost per photon and lag.
inline int HistogramRunEnd(const uint32_t* lags, int q, int lagCount, uint32_t span, double density,
                           double perPhoton) {
    // Rough costs in instructions: a photon counted into the histograms, a unit of them
    // cleared and summed up, a unit of the span for one lag, a lag's own work.
    constexpr double kPerPhoton = 8, kPerUnit = 5, kPerLagUnit = 1, kPerLag = 120;
    const double steps = span * density * perPhoton;  // a lag by photon steps
    int end = q;
    double saved = 0;
    for (int r = q; r < lagCount; ++r) {
        const uint32_t units = lags[r] - lags[q] + span;
        if (units >= kCorrRankHistogramUnits) break;
        const double run = (r - q + 1) * (span * kPerLagUnit + kPerLag) +
                           units * (density * kPerPhoton + kPerUnit);
        const double gain = (r - q + 1) * steps - run;
        if (gain > saved) {
            saved = gain;
            end = r + 1;
        }
    }
    return end;
}

// Lags lags[0 .. n-1] (ascending, within kCorrRankHistogramUnits - span of each other) of
// a tile whose start photons begin at t0 and span `span` units: from k (the first lag's
// pointer at the previous start photon) the pointers at the tile's last start photon go
// to end[], the lags' sums (R_A in the low, R_B in the high 16 bits of table entries) to
// sums[] (as the ranks' CorrLaneSums, before the counts at the pointers are added).
// Vectors of 32-bit lanes by their count.
template <int kLanes>
struct LanesOf;
template <>
struct LanesOf<8> {
    using Type = uint32_t __attribute__((vector_size(32)));
};
template <>
struct LanesOf<16> {
    using Type = uint32_t __attribute__((vector_size(64)));
};

// kLanes: units summed at a time, a vector register's width of the caller's instruction
// set (vector values stay inside: a function taking or returning one would not be
// compiled for that instruction set).
template <int kLanes>
inline __attribute__((always_inline)) void HistogramLags(const uint32_t* times,
                                                         const uint8_t* groupBits,
                                                         const int32_t* table, uint32_t t0,
                                                         uint32_t span, const uint32_t* lags, int n,
                                                         uint64_t k, uint32_t* scratch,
                                                         uint64_t* end, CorrLaneSums* sums) {
    const uint32_t base = t0 + lags[0];
    const uint32_t units = lags[n - 1] - lags[0] + span;  // x = 1 .. units
    uint32_t* inA = scratch;
    uint32_t* inB = inA + kCorrRankHistogramUnits + 16;
    uint32_t* upTo = inB + kCorrRankHistogramUnits + 16;  // photons, then photons up to x
    const size_t bytes = (units + 1) * sizeof(uint32_t);
    std::memset(inA, 0, bytes);
    std::memset(inB, 0, bytes);
    std::memset(upTo, 0, bytes);
    // The first photon beyond the first lag, then the photons up to the last lag's end.
    while (static_cast<int32_t>(times[k & kCorrRingMask] - base) <= 0) ++k;
    const uint64_t first = k;
    for (;; ++k) {
        const uint32_t slot = static_cast<uint32_t>(k) & kCorrRingMask;
        const uint32_t x = times[slot] - base;
        if (static_cast<int32_t>(x) > static_cast<int32_t>(units)) break;
        const uint32_t bits = groupBits[slot];
        inA[x] += bits & 1;
        inB[x] += bits >> 1;
        ++upTo[x];
    }
    for (uint32_t x = 1; x <= units; ++x) upTo[x] += upTo[x - 1];

    using Lanes = typename LanesOf<kLanes>::Type;
    const Lanes low = Lanes{} + 0xFFFFu;
    for (int r = 0; r < n; ++r) {
        const uint32_t o = lags[r] - lags[0];
        end[r] = first + upTo[o + span];
        Lanes aLow{}, aHigh{}, bLow{}, bHigh{};
        uint32_t u = 1;
        for (; u + kLanes <= span + 1; u += kLanes) {
            Lanes entries, ofA, ofB;
            std::memcpy(&entries, table + u, sizeof entries);
            std::memcpy(&ofA, inA + o + u, sizeof ofA);
            std::memcpy(&ofB, inB + o + u, sizeof ofB);
            const Lanes rankA = entries & low, rankB = entries >> 16;
            aLow += ofA * rankA;
            aHigh += ofA * rankB;
            bLow += ofB * rankA;
            bHigh += ofB * rankB;
        }
        uint32_t t[4] = {};
        for (int lane = 0; lane < kLanes; ++lane) {
            t[0] += aLow[lane];
            t[1] += aHigh[lane];
            t[2] += bLow[lane];
            t[3] += bHigh[lane];
        }
        for (; u <= span; ++u) {
            const uint32_t entry = static_cast<uint32_t>(table[u]);
            const uint32_t rankA = entry & 0xFFFFu, rankB = entry >> 16;
            t[0] += inA[o + u] * rankA;
            t[1] += inA[o + u] * rankB;
            t[2] += inB[o + u] * rankA;
            t[3] += inB[o + u] * rankB;
        }
        CorrLaneSums& s = sums[r];
        s.n[0] = 0u - t[0];
        s.n[1] = 0u - t[2];
        s.n[2] = 0u - t[1];
        s.n[3] = 0u - t[3];
    }
}

}  // namespace corr_rank
