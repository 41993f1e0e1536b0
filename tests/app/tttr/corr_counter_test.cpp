// The fast counting against the plain one-start-at-a-time walk: after every pass each
// way of counting (every instruction set, with and without listing partners, on one
// thread and on a pool) must leave exactly the same state (start counts, pointers, sums)
// and stop at the same photon, over tile and stretch boundaries, the ring's wrap, 32-bit
// time wrap, bursts of equal times, sparse and dense streams, and wide gaps between
// photons (where the fast counting hands over to the plain walk).
#include "corr_counter.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "corr_worker_pool.h"

namespace {

struct GapShape {
    const char* name;
    uint32_t startTime;     // time of the first photon
    double meanGap;         // units between photons (exponential, whole units)
    uint64_t burstEvery;    // every n-th photon starts a burst of equal times (0: none)
    uint64_t wideGapEvery;  // every n-th photon comes 2^30 units or more late (0: never)
    bool backwards;         // the wide gaps go back in time instead
    int points;             // points per octave of the lag grid
    uint64_t skip;          // photons stored before counting begins
    uint64_t photons;       // photons counted after those
    uint64_t passPhotons;   // photons stored per pass
    double unitSeconds = 1e-6;  // correlator unit of the lag grid (lags up to ~0.1 s)
};

void PrintTo(const GapShape& s, std::ostream* os) {
    *os << s.name;
}

class CorrCounter : public ::testing::TestWithParam<GapShape> {};

void ExpectSameState(const CorrGroupState& a, const CorrGroupState& b, int lags) {
    ASSERT_EQ(a.starts, b.starts);
    for (int j = 0; j < lags; ++j) {
        ASSERT_EQ(a.pointer[j], b.pointer[j]) << "lag " << j;
        ASSERT_EQ(a.withinOwn[j], b.withinOwn[j]) << "lag " << j;
        ASSERT_EQ(a.withinOther[j], b.withinOther[j]) << "lag " << j;
    }
}

struct Way {
    const char* name;
    CorrKernel kernel;
    bool list;
    bool pool;
    bool rank = true;  // dense tiles by ranks (AVX2)
    bool wide = true;  // the ranks with AVX-512 where the processor has it
};

const Way kWays[] = {
    {"portable", CorrKernel::kPortable, false, false},
    {"SSE2, listing", CorrKernel::kSse2, true, false},
    {"AVX2, listing", CorrKernel::kAvx2, true, false},
    {"best, listing, pool", CorrKernel::kBest, true, true},
    {"best, pool", CorrKernel::kBest, false, true},
    {"AVX2 walks only, listing", CorrKernel::kAvx2, true, false, false},
    {"AVX2 ranks, listing", CorrKernel::kAvx2, true, false, true, false},
};
constexpr int kWayCount = sizeof(kWays) / sizeof(kWays[0]);

TEST_P(CorrCounter, EveryWayOfCountingEqualsThePlainWalk) {
    const GapShape& shape = GetParam();
    static CorrRing ring;
    ASSERT_TRUE(ring.Allocate());
    ring.Clear();
    uint32_t lags[kCorrMaxLags];
    double tau[kCorrMaxLags];
    const int n = BuildCorrLagGrid(shape.points, shape.unitSeconds, lags, tau);
    static CorrWindowTable table;
    BuildCorrWindowTable(lags, n, table);
    const CorrGrid grid{lags, n, lags[n - 1], &table};
    static CorrWorkerPool pool(3);
    static CorrGroupState ways[kWayCount][2], joint[2][2], plain[2];
    for (int g = 0; g < 2; ++g) {
        plain[g].Clear();
        for (auto& w : ways) w[g].Clear();
        for (auto& w : joint) w[g].Clear();
    }

    std::mt19937 rng(7);
    std::exponential_distribution<double> gap(1.0 / shape.meanGap);
    uint32_t t = shape.startTime;
    int burst = 0;
    uint64_t first = 0;
    uint64_t stored = 0;
    auto addPhotons = [&](uint64_t count) {
        for (uint64_t c = 0; c < count; ++c, ++stored) {
            if (shape.wideGapEvery && stored % shape.wideGapEvery == shape.wideGapEvery / 2)
                t += shape.backwards ? 0u - (rng() % 5000) : 0x80000000u + rng() % kCorrWideGap;
            else if (burst > 0)
                --burst;
            else
                t += static_cast<uint32_t>(gap(rng));
            if (shape.burstEvery && stored % shape.burstEvery == 0) burst = 20;
            const uint32_t channel = rng() % 4;  // 0: A, 1: B, 2: both, 3: neither
            first = ring.Add(t, channel == 0 || channel == 2, channel == 1 || channel == 2, first);
        }
    };
    addPhotons(shape.skip);
    first = shape.skip;  // counting starts here, as if what came before had been counted
    int passes = 0;
    while (stored < shape.skip + shape.photons) {
        addPhotons(shape.passPhotons);
        SCOPED_TRACE(::testing::Message() << "pass " << passes << ", first " << first);
        uint64_t stop[2];
        for (int g = 0; g < 2; ++g) {
            stop[g] = CorrCountGroupPlain(g, ring, grid, plain[g], first);
            for (int w = 0; w < kWayCount; ++w) {
                const Way& way = kWays[w];
                if (!CorrKernelAvailable(way.kernel)) continue;
                const CorrCountOptions options{way.pool ? &pool : nullptr, way.kernel, way.list,
                                               way.rank, way.wide};
                ASSERT_EQ(stop[g], CorrCountGroup(g, ring, grid, ways[w][g], first, options))
                    << way.name << ", group " << g;
                ASSERT_NO_FATAL_FAILURE(ExpectSameState(plain[g], ways[w][g], n))
                    << way.name << ", group " << g;
            }
        }
        ASSERT_EQ(stop[0], stop[1]);
        // Both groups in one walk, on one thread and on the pool.
        for (int w = 0; w < 2; ++w) {
            const CorrCountOptions options{w ? &pool : nullptr, CorrKernel::kBest, w == 1};
            ASSERT_EQ(stop[0],
                      CorrCountGroups(ring, grid, joint[w][0], joint[w][1], first, options));
            for (int g = 0; g < 2; ++g)
                ASSERT_NO_FATAL_FAILURE(ExpectSameState(plain[g], joint[w][g], n))
                    << "both groups, way " << w << ", group " << g;
        }
        first = stop[0];
        ++passes;
    }
    EXPECT_GT(plain[0].starts, 0u);
    EXPECT_GT(plain[1].starts, 0u);
}

constexpr uint32_t kNearWrap = 0xFFFFFFFFu - 400000;

// Dense start photons of A before and after a burst of more than 2^32 / 1024 photons of
// B at one time: for each lag the tile whose pointers pass the burst sums more than 2^32
// and is counted in halves, also where its tiles are counted as a batch by ranks.
TEST(CorrCounterBurst, TileBeyondThirtyTwoBitSumsIsCountedInHalves) {
    CorrRing ring;
    ASSERT_TRUE(ring.Allocate());
    ring.Clear();
    uint32_t lags[kCorrMaxLags];
    double tau[kCorrMaxLags];
    const int n = BuildCorrLagGrid(2, 1e-6, lags, tau);
    CorrWindowTable table;
    BuildCorrWindowTable(lags, n, table);
    const CorrGrid grid{lags, n, lags[n - 1], &table};
    uint32_t t = 1000;
    std::vector<uint32_t> times;
    std::vector<uint8_t> bits;
    auto add = [&](uint32_t count, uint32_t step, uint8_t group) {
        for (uint32_t c = 0; c < count; ++c, t += step) {
            times.push_back(t);
            bits.push_back(group);
        }
    };
    add(30000, 1, 1);
    add((1u << 22) + 100000, 0, 2);
    add(lags[n - 1] + 30000, 1, 1);
    ring.AddMany(times.data(), bits.data(), times.size(), 0);

    CorrWorkerPool pool(3);
    CorrGroupState plain, best, pooled;
    const uint64_t stop = CorrCountGroupPlain(0, ring, grid, plain, 0);
    ASSERT_GT(plain.starts, 50000u);
    ASSERT_EQ(stop, CorrCountGroup(0, ring, grid, best, 0));
    ExpectSameState(plain, best, n);
    CorrCountOptions options;
    options.pool = &pool;
    ASSERT_EQ(stop, CorrCountGroup(0, ring, grid, pooled, 0, options));
    ExpectSameState(plain, pooled, n);
}

// The feed's store of many photons at once leaves the ring exactly as one photon at a time
// does: every slot (with the copies past the end and the end marker), the running counts,
// the span and the wide gaps, across the ring's wrap, and moves the first photon still
// needed alike.
TEST(CorrRingAddMany, StoresAsOnePhotonAtATimeDoes) {
    CorrRing one, many;
    ASSERT_TRUE(one.Allocate());
    ASSERT_TRUE(many.Allocate());
    one.Clear();
    many.Clear();
    std::mt19937 rng(11);
    uint32_t t = kNearWrap;
    uint64_t firstOne = 0, firstMany = 0;
    std::vector<uint32_t> times;
    std::vector<uint8_t> bits;
    const uint64_t total = kCorrRingSize + 300000;
    while (one.Count() < total) {
        const size_t n = rng() % 3 == 0 ? 1 : rng() % 5000;  // single photons and long runs
        times.clear();
        bits.clear();
        for (size_t k = 0; k < n; ++k) {
            t += rng() % 50000 == 0 ? kCorrWideGap + rng() % 2 * 1000 : rng() % 8;
            times.push_back(t);
            bits.push_back(static_cast<uint8_t>(rng() % 4));
            firstOne = one.Add(t, bits.back() & 1, bits.back() >> 1, firstOne);
        }
        firstMany = many.AddMany(times.data(), bits.data(), n, firstMany);
        ASSERT_EQ(firstOne, firstMany) << "after photon " << one.Count();
        ASSERT_EQ(one.LastWideGap(), many.LastWideGap()) << "after photon " << one.Count();
    }
    ASSERT_EQ(one.Count(), many.Count());
    EXPECT_GT(firstOne, 0u);  // the ring did overflow
    EXPECT_EQ(one.LastWideGap(), many.LastWideGap());
    ASSERT_GT(one.LastWideGap(), 0u);
    for (uint64_t from : {firstOne, firstOne + 12345, one.Count() - 2})
        EXPECT_EQ(one.SpanFrom(from), many.SpanFrom(from)) << "from " << from;
    for (uint64_t slot = 0; slot < kCorrRingSize + kCorrRingPad; ++slot) {
        ASSERT_EQ(one.Times()[slot], many.Times()[slot]) << "slot " << slot;
        ASSERT_EQ(one.GroupBits()[slot], many.GroupBits()[slot]) << "slot " << slot;
    }
    for (uint64_t slot = 0; slot < kCorrRingSize; ++slot) {
        ASSERT_EQ(one.Counts()[slot].n[0], many.Counts()[slot].n[0]) << "slot " << slot;
        ASSERT_EQ(one.Counts()[slot].n[1], many.Counts()[slot].n[1]) << "slot " << slot;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, CorrCounter,
    ::testing::Values(
        // Passes of several tiles; 3 points per octave leave lags beyond the last group of 8.
        GapShape{"ManyTiles", 1000, 6, 0, 0, false, 3, 0, 60000, 7000},
        // Many stretches per pass for the pool, dense and sparse (the sparse stream lists
        // the partners of most lags).
        GapShape{"DenseLongPasses", 1000, 2, 300, 0, false, 8, 0, 150000, 70000},
        GapShape{"SparseLongPasses", 1000, 900, 0, 0, false, 8, 0, 60000, 25000},
        // Between the two: tiles counted by ranks end where their span fills the table.
        GapShape{"MidDensity", 1000, 250, 0, 0, false, 8, 0, 60000, 20000},
        GapShape{"TimeWrap", kNearWrap, 5, 0, 0, false, 8, 0, 30000, 3001},
        GapShape{"Bursts", 0, 9, 97, 0, false, 4, 0, 30000, 2500},
        GapShape{"WideGaps", 50, 7, 0, 9000, false, 2, 0, 40000, 3000},
        GapShape{"BackwardsInTime", 50, 7, 0, 11000, true, 2, 0, 30000, 2000},
        GapShape{"OnePhotonPerPass", 5, 40000, 0, 0, false, 8, 0, 60, 1},
        // Counting crosses the ring's wrap from slot 2,097,151 to slot 0.
        GapShape{"RingWrap", kNearWrap, 4, 500, 0, false, 2, kCorrRingSize - 40000, 90000, 20000},
        // The top rate's density (about two photons a unit), 32 points per octave: ranks
        // look the table up from a step's first photon on, also across the ring's wrap.
        GapShape{"TopRateDensity", 1000, 0.876, 0, 0, false, 32, kCorrRingSize - 60000, 90000,
                 20000, 1e-5},
        // More than 2^32 / 1024 photons within the longest lag (the top rate's look-ahead):
        // a tile's sums of the longest lags pass 2^32.
        GapShape{"FullLookAhead", 1000, 1, 0, 0, false, 5, 0, 11200000, 1600000, 1e-8}),
    [](const ::testing::TestParamInfo<GapShape>& info) { return std::string(info.param.name); });

}  // namespace
