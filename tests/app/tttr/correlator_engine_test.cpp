#include "correlator_engine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <random>
#include <thread>
#include <vector>

#include "corr_counter.h"
#include "corr_stream.h"
#include "event_decoder.h"
#include "pass_gate.h"

namespace {

// The outputs that a caller of the engine owns.
struct Outputs {
    std::vector<double> tau = std::vector<double>(640, -7);
    std::vector<double> gAA = std::vector<double>(640, -7), gAB = gAA, gBB = gAA, gBA = gAA;
    double startTime = -7, timeSpan = -7;
    int nA = -7, nB = -7;
};

struct EngineSetup {
    int format = kCorrFormatT2;
    double subsampling = 1;
    double unit = 1e-3;
    int points = 2;
    int maskA = 0x5;  // channels 0 and 2
    int maskB = 0x6;  // channels 1 and 2: channel 2 is in both, channel 3 in none
    int compute = 1;
};

class CorrEngine : public ::testing::Test {
  protected:
    void TearDown() override { CorrWaitIdle(); }

    int Init(const EngineSetup& s) {
        setup_ = s;
        return CorrInit(s.compute, s.format, s.subsampling, s.unit, out_.tau.data(),
                        out_.gAA.data(), out_.gAB.data(), out_.gBB.data(), out_.gBA.data(),
                        &out_.startTime, &out_.timeSpan, &out_.nA, &out_.nB, s.points, s.maskA,
                        s.maskB);
    }

    // Feeds the records in blocks of the given sizes (the last one takes the rest).
    void Feed(const std::vector<uint32_t>& records, const std::vector<size_t>& sizes) {
        size_t pos = 0;
        for (size_t i = 0; pos < records.size(); ++i) {
            size_t n = i < sizes.size() ? sizes[i] : records.size() - pos;
            n = std::min(n, records.size() - pos);
            ASSERT_EQ(0, CorrFeedRecords(records.data() + pos, static_cast<int>(n)));
            pos += n;
        }
        CorrWaitIdle();
    }

    std::vector<uint32_t> Lags() const {
        std::vector<uint32_t> lags;
        const double tauUnit = setup_.unit * setup_.subsampling;
        for (double t : out_.tau) {
            if (!lags.empty() && t == 0) break;
            lags.push_back(static_cast<uint32_t>(std::llround(t / tauUnit)));
        }
        return lags;
    }

    void ExpectMatches(const ReferenceResult& ref, const char* what) {
        SCOPED_TRACE(what);
        EXPECT_EQ(static_cast<int>(ref.nA), out_.nA);
        EXPECT_EQ(static_cast<int>(ref.nB), out_.nB);
        EXPECT_NEAR(ref.span * setup_.unit, out_.timeSpan, 1e-12);
        for (int j = 0; j < 640; ++j) {
            ASSERT_NEAR(ref.gAA[j], out_.gAA[j], 1e-9) << "G(A,A) at " << j;
            ASSERT_NEAR(ref.gAB[j], out_.gAB[j], 1e-9) << "G(A,B) at " << j;
            ASSERT_NEAR(ref.gBB[j], out_.gBB[j], 1e-9) << "G(B,B) at " << j;
            ASSERT_NEAR(ref.gBA[j], out_.gBA[j], 1e-9) << "G(B,A) at " << j;
        }
    }

    ReferenceResult Reference(const TestStream& s, int64_t startTime = 0) const {
        return BruteForce(s.photons, static_cast<uint64_t>(setup_.subsampling), Lags(),
                          static_cast<uint32_t>(setup_.maskA), static_cast<uint32_t>(setup_.maskB),
                          s.lastRaw, startTime);
    }

    EngineSetup setup_;
    Outputs out_;
};

struct StreamCase {
    const char* name;
    StreamShape shape;
    EngineSetup setup;
};

void PrintTo(const StreamCase& c, std::ostream* os) {
    *os << c.name;
}

class CorrEngineStreams : public CorrEngine, public ::testing::WithParamInterface<StreamCase> {};

// Block sizes: whole, single records, a few fixed cuts and random sizes.
std::vector<std::vector<size_t>> Splits(size_t total) {
    // One record at a time for a stretch long enough to cross many pass boundaries.
    std::vector<size_t> singles(std::min<size_t>(total, 150), 1);
    std::vector<std::vector<size_t>> splits = {{total}, singles, {1, total / 3, 2, 5}, {total / 2}};
    std::mt19937 rng(3);
    for (int round = 0; round < 3; ++round) {
        std::vector<size_t> sizes;
        for (size_t sum = 0; sum < total; sum += sizes.back()) sizes.push_back(1 + rng() % 300);
        splits.push_back(sizes);
    }
    return splits;
}

TEST_P(CorrEngineStreams, AgreesWithDirectPairCountingForEverySplit) {
    const StreamCase& c = GetParam();
    const TestStream stream = MakeStream(c.shape);
    for (const std::vector<size_t>& sizes : Splits(stream.records.size())) {
        ASSERT_GT(Init(c.setup), 2);
        CorrRequestReset();
        Feed(stream.records, sizes);
        const ReferenceResult ref = Reference(stream);
        ASSERT_GT(ref.nA, 0u);
        ExpectMatches(ref, ("blocks: " + std::to_string(sizes.size())).c_str());
        EXPECT_EQ(0.0, out_.startTime);
    }
}

EngineSetup T3Setup() {
    EngineSetup s;
    s.format = kCorrFormatT3;
    return s;
}

EngineSetup T2Setup(double subsampling, int points) {
    EngineSetup s;
    s.subsampling = subsampling;
    s.unit = 1e-3 / subsampling;  // one correlator unit is 1 ms
    s.points = points;
    return s;
}

INSTANTIATE_TEST_SUITE_P(
    Streams, CorrEngineStreams,
    ::testing::Values(
        // Correlator units of 2^20 tag units: a time-tag overflow every 32 units.
        StreamCase{"T2Subsampled", {true, 700, 0, 1u << 22, 4, 5}, T2Setup(1 << 20, 2)},
        // Starts just below 2^32 units, so 32-bit times wrap inside the stream.
        StreamCase{"T2SubsampledAcrossTimeWrap",
                   {true, 600, (1u << 27) - 1, 1u << 21, 4, 6, (1u << 25) - 5},
                   T2Setup(1 << 20, 4)},
        StreamCase{"T2AcrossTimeWrap", {true, 600, 127, 3, 3, 8, (1u << 25) - 900}, T2Setup(1, 3)},
        StreamCase{"T3", {false, 800, 0, 3, 4, 7}, T3Setup()},
        StreamCase{"T3ManyOverflows", {false, 500, 5, 40, 4, 9}, T3Setup()}),
    [](const ::testing::TestParamInfo<StreamCase>& info) { return std::string(info.param.name); });

TEST_F(CorrEngine, PhotonsOfOneChannelOnly) {
    EngineSetup s = T3Setup();
    s.maskA = 1;
    s.maskB = 2;
    StreamShape shape{false, 400, 0, 3, 1, 12};  // only channel 0: group B stays empty
    const TestStream stream = MakeStream(shape);
    ASSERT_GT(Init(s), 2);
    CorrRequestReset();
    Feed(stream.records, {100});
    const ReferenceResult ref = Reference(stream);
    ExpectMatches(ref, "channel 0 only");
    EXPECT_EQ(0, out_.nB);
    for (int j = 0; j < 640; ++j) {
        ASSERT_EQ(0.0, out_.gBB[j]);
        ASSERT_EQ(0.0, out_.gAB[j]);
        ASSERT_EQ(0.0, out_.gBA[j]);
    }
    EXPECT_TRUE(std::any_of(out_.gAA.begin(), out_.gAA.end(), [](double g) { return g != 0; }));
}

TEST_F(CorrEngine, NoPhotonsAndOnePhoton) {
    for (int photons : {0, 1}) {
        SCOPED_TRACE(photons);
        const TestStream stream = MakeStream({true, photons, 3, 100, 2, 1});
        ASSERT_GT(Init(T2Setup(1, 8)), 2);
        CorrRequestReset();
        Feed(stream.records, {1});
        ExpectMatches(Reference(stream), "few photons");
        EXPECT_EQ(0, out_.nA);
        EXPECT_EQ(0, out_.nB);
        for (double g : out_.gAA) ASSERT_EQ(0.0, g);
        for (double g : out_.gAB) ASSERT_EQ(0.0, g);
        EXPECT_GE(out_.timeSpan, static_cast<double>(3ull << 25) * 1e-3);  // 3 overflows
    }
}

struct InitCase {
    const char* name;
    int expected;
    void (*change)(EngineSetup&, Outputs&, double*&, int*&);
};

TEST_F(CorrEngine, RefusedSetUpLeavesEveryFeedRefused) {
    const InitCase cases[] = {
        {"format 5", -1, [](EngineSetup& s, Outputs&, double*&, int*&) { s.format = 5; }},
        {"format -1", -1, [](EngineSetup& s, Outputs&, double*&, int*&) { s.format = -1; }},
        {"negative unit", -1, [](EngineSetup& s, Outputs&, double*&, int*&) { s.unit = -1e-9; }},
        {"unit NaN", -1, [](EngineSetup& s, Outputs&, double*&, int*&) { s.unit = std::nan(""); }},
        {"subsampling 0", -1, [](EngineSetup& s, Outputs&, double*&, int*&) { s.subsampling = 0; }},
        {"0 points", -1, [](EngineSetup& s, Outputs&, double*&, int*&) { s.points = 0; }},
        {"33 points", -1, [](EngineSetup& s, Outputs&, double*&, int*&) { s.points = 33; }},
        {"mask A 512", -1, [](EngineSetup& s, Outputs&, double*&, int*&) { s.maskA = 512; }},
        {"mask B -1", -1, [](EngineSetup& s, Outputs&, double*&, int*&) { s.maskB = -1; }},
        {"no tau", -2, [](EngineSetup&, Outputs&, double*& d, int*&) { d = nullptr; }},
        {"no nB", -2, [](EngineSetup&, Outputs&, double*&, int*& i) { i = nullptr; }},
    };
    const uint32_t block[] = {0x00000005u, 0x02000009u};
    for (const InitCase& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_GT(Init(T3Setup()), 0);
        EngineSetup s = T3Setup();
        double* tau = out_.tau.data();
        int* nB = &out_.nB;
        c.change(s, out_, tau, nB);
        EXPECT_EQ(c.expected,
                  CorrInit(1, s.format, s.subsampling, s.unit, tau, out_.gAA.data(),
                           out_.gAB.data(), out_.gBB.data(), out_.gBA.data(), &out_.startTime,
                           &out_.timeSpan, &out_.nA, nB, s.points, s.maskA, s.maskB));
        EXPECT_EQ(-3, CorrFeedRecords(block, 2));
    }
    ASSERT_GT(Init(T3Setup()), 0);
    EXPECT_EQ(0, CorrFeedRecords(block, 2));
}

TEST_F(CorrEngine, FeedArguments) {
    ASSERT_GT(Init(T3Setup()), 0);
    const uint32_t record = 5;
    EXPECT_EQ(0, CorrFeedRecords(nullptr, 0));
    EXPECT_EQ(-1, CorrFeedRecords(&record, -1));
    EXPECT_EQ(-1, CorrFeedRecords(&record, kCorrMaxFeedRecords + 1));
    EXPECT_EQ(-2, CorrFeedRecords(nullptr, 1));
    EXPECT_EQ(0, CorrFeedRecords(&record, 1));
}

// The raw time of the newest photon or overflow in records [0, end), and the photons
// that those records hold.
std::pair<uint64_t, size_t> CurrentAndPhotons(const TestStream& s, size_t end, bool t2) {
    EventDecoder decoder(t2 ? EventFormat::kT2 : EventFormat::kT3);
    uint64_t current = 0;
    size_t photons = 0;
    decoder.DecodeBlock(s.records.data(), end, [&](const DecodedEvent& e) {
        if (e.kind == EventKind::kEvent) ++photons;
        if (e.kind == EventKind::kEvent || e.kind == EventKind::kOverflow) current = e.time;
    });
    return {current, photons};
}

TEST_F(CorrEngine, ResetRestartsAtTheNextFeed) {
    for (bool t2 : {true, false}) {
        SCOPED_TRACE(t2 ? "T2" : "T3");
        const EngineSetup setup = t2 ? T2Setup(1 << 20, 4) : T3Setup();
        const TestStream stream = MakeStream({t2, 900, 2, t2 ? 1u << 22 : 3u, 4, 21});
        const size_t cut = stream.records.size() / 2;
        ASSERT_GT(Init(setup), 0);
        CorrRequestReset();
        Feed({stream.records.begin(), stream.records.begin() + cut}, {50});
        EXPECT_GT(out_.nA, 0);
        CorrRequestReset();
        Feed({stream.records.begin() + cut, stream.records.end()}, {7, 300});

        const auto [resetRaw, before] = CurrentAndPhotons(stream, cut, t2);
        TestStream second = stream;
        second.photons.erase(second.photons.begin(), second.photons.begin() + before);
        const int64_t startTime =
            static_cast<int64_t>(resetRaw / static_cast<uint64_t>(setup.subsampling));
        ExpectMatches(Reference(second, startTime), "after reset");
        EXPECT_NEAR(startTime * setup.unit, out_.startTime, 1e-12);
    }
}

TEST_F(CorrEngine, AbortKeepsTheOutputsUntouched) {
    const TestStream stream = MakeStream({false, 600, 1, 3, 4, 31});
    ASSERT_GT(Init(T3Setup()), 0);
    CorrRequestReset();
    CorrSetAbort(1);
    Feed({stream.records.begin(), stream.records.end() - 1}, {100});
    EXPECT_EQ(0, out_.nA);
    for (double g : out_.gAA) ASSERT_EQ(0.0, g);
    CorrSetAbort(0);
    Feed({stream.records.end() - 1, stream.records.end()}, {});
    ExpectMatches(Reference(stream), "after abort");
}

// The run's last passes end while the dialog copies: clearing the flag writes what they
// counted, though no pass follows.
TEST_F(CorrEngine, ClearingAbortWritesWhatThePassesMeanwhileCounted) {
    const TestStream stream = MakeStream({false, 600, 1, 3, 4, 32});
    ASSERT_GT(Init(T3Setup()), 0);
    CorrRequestReset();
    CorrSetAbort(1);
    Feed(stream.records, {100, 250});
    EXPECT_EQ(0, out_.nA);
    CorrSetAbort(0);
    ExpectMatches(Reference(stream), "once the flag is clear");
}

TEST_F(CorrEngine, WithoutComputeFlagNothingIsWritten) {
    const TestStream stream = MakeStream({false, 300, 0, 3, 4, 41});
    EngineSetup s = T3Setup();
    s.compute = 0;
    ASSERT_GT(Init(s), 0);
    CorrRequestReset();
    Feed(stream.records, {});
    EXPECT_EQ(0, out_.nA);
    EXPECT_EQ(0.0, out_.timeSpan);
}

TEST_F(CorrEngine, UndecodedFormatsAreAcceptedAndStoreNothing) {
    const TestStream stream = MakeStream({false, 300, 0, 3, 4, 42});
    for (int format : {0, 1, 2}) {
        EngineSetup s = T3Setup();
        s.format = format;
        ASSERT_GT(Init(s), 0) << format;
        CorrRequestReset();
        Feed(stream.records, {});
        EXPECT_EQ(0, out_.nA);
        EXPECT_EQ(0, out_.nB);
    }
}

TEST_F(CorrEngine, PhotonsAddedOneByOne) {
    const TestStream stream = MakeStream({true, 500, 1, 1u << 22, 4, 51});
    ASSERT_GT(Init(T2Setup(1 << 20, 2)), 0);
    CorrRequestReset();
    const uint32_t marker = 0x82000000u;
    Feed({marker}, {});  // serves the reset
    for (const TruthPhoton& p : stream.photons)
        CorrAddPhoton(static_cast<int64_t>(p.raw), static_cast<int>(p.channel));
    Feed({marker}, {});  // a marker is passed over, the pass runs
    TestStream photonsOnly = stream;
    photonsOnly.lastRaw = stream.photons.back().raw;
    ExpectMatches(Reference(photonsOnly), "added one by one");
}

TEST_F(CorrEngine, OneHugeBlock) {
    StreamShape shape{false, 1900000, 0, 3, 3, 61};
    TestStream stream = MakeStream(shape);
    ASSERT_LE(stream.records.size(), static_cast<size_t>(kCorrMaxFeedRecords));
    stream.records.resize(kCorrMaxFeedRecords, 0x82000000u);  // fill up with markers
    ASSERT_GT(Init(T3Setup()), 0);
    CorrRequestReset();
    ASSERT_EQ(0, CorrFeedRecords(stream.records.data(), kCorrMaxFeedRecords));
    CorrWaitIdle();
    ExpectMatches(Reference(stream), "one block of 2^21 records");
}

TEST(CorrRing, FullRingGivesUpTheOldestStartPhotons) {
    static CorrRing ring;
    ASSERT_TRUE(ring.Allocate());
    ring.Clear();
    uint64_t first = 0;
    const uint64_t total = kCorrRingSize + 1000;
    for (uint64_t k = 0; k < total; ++k)
        first = ring.Add(static_cast<uint32_t>(3 * k), k % 2 == 0, k % 3 == 0, first);
    EXPECT_EQ(total, ring.Count());
    EXPECT_EQ(total + kCorrRingPad - kCorrRingSize, first);
    // Everything from the first needed photon on is intact, counts included.
    for (uint64_t k = first; k < total; ++k) {
        ASSERT_EQ(static_cast<uint32_t>(3 * k), ring.Time(k));
        ASSERT_EQ(static_cast<uint32_t>((k + 1) / 2), ring.CountsBefore(k).n[0]);
        ASSERT_EQ(static_cast<uint32_t>((k + 2) / 3), ring.CountsBefore(k).n[1]);
    }
}

// The dialog's copy between CorrSetAbort(1) and (0) while the recording feeds: every copy
// sees one whole pass (counts only grow while nothing resets them). A pass that ends while
// the flag is set writes nothing, so the outputs are those of the last pass that ran with
// it clear: the copies end before the last block is fed, whose pass must then write the
// results of the whole stream. (Were the copies still going, a slow schedule could put the
// last passes inside one copy, and the outputs would stay those of an earlier pass.)
TEST_F(CorrEngine, CopiesBetweenAbortSettingsSeeWholePasses) {
    const TestStream stream = MakeStream({false, 20000, 0, 3, 2, 71});
    const size_t block = 500;
    ASSERT_GT(Init(T3Setup()), 0);
    CorrRequestReset();
    std::atomic<bool> lastBlockDue{false}, copiesEnded{false};
    std::thread feeder([&] {
        size_t pos = 0;
        for (; stream.records.size() - pos > block; pos += block)
            EXPECT_EQ(0, CorrFeedRecords(stream.records.data() + pos, static_cast<int>(block)));
        lastBlockDue = true;
        while (!copiesEnded) std::this_thread::yield();
        EXPECT_EQ(0, CorrFeedRecords(stream.records.data() + pos,
                                     static_cast<int>(stream.records.size() - pos)));
    });
    int lastA = 0;
    double lastSpan = 0;
    while (!lastBlockDue) {
        CorrSetAbort(1);
        const int nA = out_.nA;
        const double span = out_.timeSpan;
        const double g = out_.gAA[5];
        CorrSetAbort(0);
        ASSERT_GE(nA, lastA);
        ASSERT_GE(span, lastSpan);
        ASSERT_TRUE(std::isfinite(g));
        lastA = nA;
        lastSpan = span;
        std::this_thread::yield();
    }
    copiesEnded = true;
    feeder.join();
    CorrWaitIdle();
    // Feeds that wait skip no start photon: the results must be those of every photon.
    CorrFeedStats stats;
    CorrGetFeedStats(&stats);
    EXPECT_EQ(0u, stats.ringLostPhotons);
    EXPECT_EQ(0u, stats.givenUpPhotons);
    ExpectMatches(Reference(stream), "after concurrent copies");
}

// Block sizes from one record to a few hundred thousand, spread evenly on a log scale, so
// that passes range from nothing to count to many stretches for the pool.
std::vector<size_t> LogRandomSizes(size_t total, uint32_t seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> exponent(0, std::log(300000.0));
    std::vector<size_t> sizes;
    for (size_t sum = 0; sum < total; sum += sizes.back())
        sizes.push_back(static_cast<size_t>(std::exp(exponent(rng))));
    return sizes;
}

TEST_F(CorrEngine, ParallelAndSingleThreadedCountsAreIdentical) {
    struct Case {
        const char* name;
        StreamShape shape;
        bool checkReference;  // the direct pair count is affordable
        // Blocks of the largest feed: the pool decodes the next records of a block while
        // it counts those before (one thread decodes them after counting).
        bool largestFeeds = false;
    };
    const Case cases[] = {
        {"dense", {false, 300000, 0, 2, 4, 81}, false},
        {"sparse", {false, 60000, 0, 400, 4, 82}, true},
        {"dense, largest feeds", {false, 5000000, 0, 2, 4, 83}, false, true},
        // The photons after a dark stretch of over 2^31 units are stored while the pool
        // counts those before it, which the fast counting (32-bit differences compared
        // signed) must then not reach.
        {"dense, largest feeds, a long dark stretch",
         {false, 5000000, 0, 2, 4, 84, 0, 3000000, (1ull << 31) + 12345},
         false,
         true},
    };
    EngineSetup setup = T3Setup();
    setup.unit = 1e-6;  // lags up to 100,000 syncs
    setup.points = 8;
    for (const Case& c : cases) {
        const TestStream stream = MakeStream(c.shape);
        for (uint32_t seed : {1u, 2u, 3u}) {
            if (c.largestFeeds && seed > 1) break;
            SCOPED_TRACE(::testing::Message() << c.name << ", split " << seed);
            const std::vector<size_t> sizes =
                c.largestFeeds ? std::vector<size_t>(stream.records.size() / kCorrMaxFeedRecords + 1,
                                                     kCorrMaxFeedRecords)
                               : LogRandomSizes(stream.records.size(), seed);
            Outputs single;
            for (int threads : {1, 5}) {
                ASSERT_EQ(threads, CorrSetCountingThreads(threads));
                ASSERT_GT(Init(setup), 0);
                CorrRequestReset();
                Feed(stream.records, sizes);
                if (threads == 1) {
                    ASSERT_GT(out_.nA, 1000);
                    single = out_;
                    continue;
                }
                EXPECT_EQ(single.nA, out_.nA);
                EXPECT_EQ(single.nB, out_.nB);
                EXPECT_EQ(single.timeSpan, out_.timeSpan);
                for (auto [a, b] : {std::pair{&single.gAA, &out_.gAA},
                                    {&single.gAB, &out_.gAB},
                                    {&single.gBB, &out_.gBB},
                                    {&single.gBA, &out_.gBA}})
                    ASSERT_EQ(0, std::memcmp(a->data(), b->data(), 640 * sizeof(double)));
            }
            if (c.checkReference) ExpectMatches(Reference(stream), "against direct counting");
        }
    }
    CorrSetCountingThreads(0);
}

// A correlator that falls behind with no room for waiting records: while a pass runs,
// feeds return at once and their blocks are dropped. The time base goes on through the dropped blocks (overflows included), the
// photons before the gap are given up as start photons, and the results are the exact
// counts of the two stretches, normalised to the time they cover.
TEST_F(CorrEngine, FeedsThatMustNotWaitDropBlocksAndKeepTheTimeBase) {
    EngineSetup setup = T3Setup();
    setup.unit = 1e-4;  // lags up to about 1,000 syncs
    setup.points = 4;
    const TestStream stream = MakeStream({false, 9000, 1, 3, 4, 91});
    const size_t cut1 = stream.records.size() / 3, cut2 = 2 * stream.records.size() / 3;
    const std::vector<uint32_t> head(stream.records.begin(), stream.records.begin() + cut1);
    const std::vector<uint32_t> middle(stream.records.begin() + cut1,
                                       stream.records.begin() + cut2);
    const std::vector<uint32_t> tail(stream.records.begin() + cut2, stream.records.end());

    ASSERT_EQ(0, CorrSetPendingLimit(0));
    ASSERT_GT(Init(setup), 0);
    CorrSetFeedNeverWaits(1);
    CorrSetPassStartHook(PassGate::Wait);
    // A correlator that keeps up: the caller waits for each pass itself.
    auto feedKeepingUp = [](const uint32_t* records, size_t count, size_t block) {
        for (size_t pos = 0; pos < count; pos += block) {
            ASSERT_EQ(
                0, CorrFeedRecords(records + pos, static_cast<int>(std::min(block, count - pos))));
            CorrWaitIdle();
        }
    };
    CorrRequestReset();
    feedKeepingUp(head.data(), head.size() - 100, 400);
    PassGate::Set(false);
    ASSERT_EQ(0, CorrFeedRecords(head.data() + head.size() - 100, 100));
    PassGate::WaitHeld();  // the pass of the head's last block is running
    int dropped = 0;
    for (size_t pos = 0; pos < middle.size(); pos += 250, ++dropped)
        ASSERT_EQ(0, CorrFeedRecords(middle.data() + pos,
                                     static_cast<int>(std::min<size_t>(250, middle.size() - pos))));
    PassGate::Set(true);
    CorrWaitIdle();
    feedKeepingUp(tail.data(), tail.size(), 300);
    CorrSetPassStartHook(nullptr);
    CorrSetFeedNeverWaits(0);
    CorrSetPendingLimit(kCorrDefaultPendingRecords);

    uint64_t blocks = 0, records = 0, photons = 0;
    CorrGetDropped(&blocks, &records, &photons);
    EXPECT_EQ(static_cast<uint64_t>(dropped), blocks);
    EXPECT_EQ(middle.size(), records);

    const auto [end1, photons1] = CurrentAndPhotons(stream, cut1, false);
    const auto [resume, photons12] = CurrentAndPhotons(stream, cut2, false);
    const std::vector<TruthPhoton> seg1(stream.photons.begin(), stream.photons.begin() + photons1);
    const std::vector<TruthPhoton> seg2(stream.photons.begin() + photons12, stream.photons.end());
    const std::vector<uint32_t> lags = Lags();
    PairCounts counts = BrutePairs(seg1, 1, lags, 0x5, 0x6);
    const PairCounts counts2 = BrutePairs(seg2, 1, lags, 0x5, 0x6);
    ASSERT_GT(counts.nA, 0u);
    ASSERT_GT(counts2.nA, 0u);
    const int64_t counted1 = static_cast<int64_t>(seg1.back().raw) - counts.pending;
    const int64_t counted2 =
        static_cast<int64_t>(stream.lastRaw) - counts2.pending - static_cast<int64_t>(resume);
    counts.Add(counts2);
    ExpectMatches(Normalise(counts, lags, static_cast<double>(counted1 + counted2)),
                  "two stretches");
    // The photons of the middle and those of the head that never became start photons.
    const uint64_t givenUp =
        static_cast<uint64_t>(std::count_if(seg1.begin(), seg1.end(), [&](const TruthPhoton& p) {
            return seg1.back().raw - p.raw <= lags.back();
        }));
    EXPECT_EQ(photons12 - photons1 + givenUp, photons);
    (void)end1;
}

}  // namespace
