#include "correlator_engine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "corr_stream.h"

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

void PrintTo(const StreamCase& c, std::ostream* os) { *os << c.name; }

class CorrEngineStreams : public CorrEngine, public ::testing::WithParamInterface<StreamCase> {};

// Block sizes: whole, one record each, a few fixed cuts and random sizes.
std::vector<std::vector<size_t>> Splits(size_t total) {
    std::vector<std::vector<size_t>> splits = {{total}, std::vector<size_t>(total, 1),
                                               {1, total / 3, 2, 5}, {total / 2}};
    std::mt19937 rng(3);
    for (int round = 0; round < 3; ++round) {
        std::vector<size_t> sizes;
        for (size_t sum = 0; sum < total; sum += sizes.back()) sizes.push_back(1 + rng() % 97);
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
                   {true, 600, (1u << 27) - 1, 1u << 21, 4, 6, (1u << 25) - 5}, T2Setup(1 << 20, 4)},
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

}  // namespace
