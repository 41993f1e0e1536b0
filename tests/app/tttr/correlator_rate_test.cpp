// The correlator at the photon rates that the instrument delivers: Poisson light on two
// channels (A = channel 1, B = channel 2), T2 records of 5 ps tags in correlator units of
// 25 ns with 8 points per octave, fed as a recording feeds them (never waiting for a
// pass) and faster than the counting threads can count. The engine must count start
// photons (not lose all of them to the 0.105 s look-ahead), report the share it counted,
// and normalise what it counted so that G stays within statistics of Poisson light's 0.
//
// Which start photons are skipped depends on how fast the machine counts; what must hold
// whatever it is: every photon is counted, skipped, or among those still within the
// longest lag of the newest photon at the end, and the share reported is the counted ones
// among the first two.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <thread>
#include <vector>

#include "correlator_engine.h"

namespace {

constexpr double kTagSeconds = 5e-12;
constexpr double kUnitSeconds = 25e-9;
constexpr double kSubsampling = kUnitSeconds / kTagSeconds;  // 5,000 tags a unit
constexpr uint64_t kPeriod = 1ull << 25;                     // T2 tags between overflows
constexpr int kBlock = 1 << 20;                              // records a feed

struct PoissonStream {
    std::vector<uint32_t> records;
    uint64_t photons = 0;
};

// Photons at `rate` per second in all, alternating at random between channel fields 0 and
// 1, for `seconds`, with an overflow record after every tag period.
PoissonStream MakePoisson(double rate, double seconds, uint32_t seed) {
    PoissonStream s;
    s.records.reserve(static_cast<size_t>(rate * seconds * 1.01) + 1024);
    std::mt19937_64 rng(seed);
    std::exponential_distribution<double> gap(rate * kTagSeconds);  // per tag
    const double end = seconds / kTagSeconds;
    double t = gap(rng);
    uint64_t periodStart = 0;
    while (t < end) {
        const uint64_t tag = static_cast<uint64_t>(t);
        while (tag >= periodStart + kPeriod) {
            s.records.push_back(0xFE000001u);  // one overflow period
            periodStart += kPeriod;
        }
        s.records.push_back(static_cast<uint32_t>(rng() >> 63) << 25 |
                            static_cast<uint32_t>(tag - periodStart));
        ++s.photons;
        t += gap(rng);
    }
    return s;
}

// Photons within `maxLag` correlator units of the newest one: those that wait for later
// photons when the stream ends.
uint64_t PhotonsWithinLastLag(const std::vector<uint32_t>& records, uint32_t maxLag) {
    uint64_t overflows = 0;
    for (uint32_t r : records) overflows += r == 0xFE000001u;
    const auto unitOf = [](uint64_t raw) {
        return static_cast<int64_t>(raw / static_cast<uint64_t>(kSubsampling));
    };
    int64_t newest = -1;
    uint64_t within = 0;
    for (size_t k = records.size(); k-- > 0;) {
        if (records[k] == 0xFE000001u) {
            --overflows;
            continue;
        }
        const int64_t unit = unitOf(overflows * kPeriod + (records[k] & 0x1FFFFFFu));
        if (newest < 0) newest = unit;
        if (newest - unit > static_cast<int64_t>(maxLag)) break;
        ++within;
    }
    return within;
}

struct Outputs {
    double tau[kCorrOutputLength], gAA[kCorrOutputLength], gAB[kCorrOutputLength],
        gBB[kCorrOutputLength], gBA[kCorrOutputLength];
    double startTime = 0, timeSpan = 0;
    int nA = 0, nB = 0;
};

struct RateCase {
    const char* name;
    double rate;  // photons per second, both channels
    double seconds;
    bool mustSkip;  // the stream is longer than the counting can follow as it is fed
};

void PrintTo(const RateCase& c, std::ostream* os) {
    *os << c.name;
}

class CorrelatorAtRate : public ::testing::TestWithParam<RateCase> {
  protected:
    void TearDown() override {
        CorrWaitIdle();
        CorrSetFeedNeverWaits(0);
        CorrSetPendingLimit(kCorrDefaultPendingRecords);
    }
};

// Each result of a window of width `width` (s) against Poisson light's 0: a generous
// bound of six standard deviations of the pair count (whose variance grows with the
// photons each partner shares a window with) and of the start counts.
double Bound(double pairsExpected, double partnersPerWindow, double nA, double nB) {
    return 6 * (std::sqrt((1 + partnersPerWindow) / pairsExpected) + 1 / std::sqrt(nA) +
                1 / std::sqrt(nB));
}

TEST_P(CorrelatorAtRate, CountsAConsistentShareOfStartPhotons) {
    const RateCase& c = GetParam();
    Outputs o;
    const int lags = CorrInit(1, kCorrFormatT2, kSubsampling, kTagSeconds, o.tau, o.gAA, o.gAB,
                              o.gBB, o.gBA, &o.startTime, &o.timeSpan, &o.nA, &o.nB, 8, 1, 2);
    ASSERT_EQ(152, lags);
    const uint32_t maxLag =
        static_cast<uint32_t>(std::llround(o.tau[lags - 1] / kUnitSeconds));
    const PoissonStream stream = MakePoisson(c.rate, c.seconds, 7);
    CorrSetFeedNeverWaits(1);
    CorrRequestReset();
    for (size_t pos = 0; pos < stream.records.size(); pos += kBlock) {
        // As fast as the engine takes the records in, but no faster (a recording feeds at
        // the instrument's pace, which decoding keeps): at most three blocks wait, within
        // the pending limit, so no block is dropped and what is skipped, the counting
        // skipped.
        for (CorrFeedStats stats;; std::this_thread::yield()) {
            CorrGetFeedStats(&stats);
            if (stats.pendingRecords <= 2 * kBlock) break;
        }
        const size_t n = std::min<size_t>(kBlock, stream.records.size() - pos);
        ASSERT_EQ(0, CorrFeedRecords(stream.records.data() + pos, static_cast<int>(n)));
    }
    CorrWaitIdle();
    CorrFeedStats stats;
    CorrGetFeedStats(&stats);
    ASSERT_EQ(0u, stats.droppedBlocks);

    CorrSetAbort(1);
    const Outputs r = o;
    const double share = CorrCountedShare();
    CorrSetAbort(0);

    // Start photons were counted, and the share says how many of those that could be.
    ASSERT_GT(r.nA, 100000);
    ASSERT_GT(r.nB, 100000);
    ASSERT_GT(share, 0.0);
    ASSERT_LE(share, 1.0);
    if (c.mustSkip) {
        EXPECT_LT(share, 1.0);
    }
    const uint64_t counted = static_cast<uint64_t>(r.nA) + static_cast<uint64_t>(r.nB);
    const uint64_t offered = static_cast<uint64_t>(std::llround(static_cast<double>(counted) / share));
    EXPECT_EQ(stream.photons, offered + PhotonsWithinLastLag(stream.records, maxLag))
        << "counted " << counted << ", share " << share;

    // The time span is that of the counted start photons: their rate is the light's. (The
    // output leaves out the subsampling, which the caller applies.)
    const double nA = r.nA, nB = r.nB;
    const double span = r.timeSpan * kSubsampling;
    EXPECT_NEAR(c.rate, (nA + nB) / span, c.rate * 6 / std::sqrt(nA + nB));

    // G within statistics of Poisson light's 0 in every window.
    const double rateA = nA / span, rateB = nB / span;
    for (int j = 1; j <= lags - 2; ++j) {
        const double width = o.tau[j] - o.tau[j - 1];
        const double partners = (rateA + rateB) * width;
        SCOPED_TRACE(::testing::Message() << "window " << j << ", tau " << o.tau[j]);
        EXPECT_NEAR(0, r.gAA[j], Bound(nA * rateA * width, partners, nA, nB));
        EXPECT_NEAR(0, r.gBB[j], Bound(nB * rateB * width, partners, nA, nB));
        EXPECT_NEAR(0, r.gAB[j], Bound(nA * rateB * width, partners, nA, nB));
        EXPECT_NEAR(0, r.gBA[j], Bound(nB * rateA * width, partners, nA, nB));
    }
}

INSTANTIATE_TEST_SUITE_P(
    PoissonLight, CorrelatorAtRate,
    ::testing::Values(RateCase{"At25MPerSecond", 25e6, 0.3, false},
                      // 34 M photons, about six times as many records fed as one slice of
                      // counting takes start photons: the ring of 16.8 M photons overflows.
                      RateCase{"At85MPerSecond", 85e6, 0.4, true}),
    [](const ::testing::TestParamInfo<RateCase>& info) { return info.param.name; });

}  // namespace
