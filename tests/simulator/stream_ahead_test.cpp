// Records made ahead on a thread of their own: the same stream as the generator's own,
// read for read, up to the present and never past it; a new run and a skip start over.

#include "stream_ahead.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <random>
#include <vector>

#include "tttr_control.h"
#include "tttr_generator.h"

namespace {

class StreamAheadTest : public ::testing::Test {
  protected:
    void SetUp() override {
        control = sim::InstallTttr(inst);
        direct = MakeGenerator();
        inner = MakeGenerator();
        ahead = std::make_shared<sim::StreamAhead>(inner);
        ahead->SetLimit([this] { return present.load(); });
    }

    std::shared_ptr<sim::TttrGenerator> MakeGenerator() const {
        sim::TttrGeneratorOptions o;
        o.syncHz = 40e6;
        o.channelHz[0] = 15e6;
        o.channelHz[1] = 10e6;
        o.markerHz[0] = 20e3;
        o.seed = 5;
        return std::make_shared<sim::TttrGenerator>(control, o);
    }

    void BeginRun(int modeCode) {
        sim::RunContext run;
        run.modeCode = modeCode;
        run.baseResolutionPs = 5;
        run.channels = 2;
        present = 0;
        direct->BeginRun(run);
        ahead->BeginRun(run);
    }

    // Reads both up to `untilNs` in pieces of `piece` records; expects the same records.
    void ReadBoth(double untilNs, size_t piece) {
        std::vector<uint32_t> a(piece), b(piece);
        for (;;) {
            const size_t n = direct->Stream(untilNs, a.data(), piece);
            const size_t m = ahead->Stream(untilNs, b.data(), piece);
            ASSERT_EQ(n, m) << "until " << untilNs;
            ASSERT_TRUE(std::equal(a.begin(), a.begin() + static_cast<long>(n), b.begin()));
            if (n < piece) break;
        }
    }

    sim::Instrument inst;
    std::shared_ptr<sim::TttrControl> control;
    std::atomic<double> present{0};  // what the limit says (before the maker that reads it)
    std::shared_ptr<sim::TttrGenerator> direct, inner;
    std::shared_ptr<sim::StreamAhead> ahead;
};

TEST_F(StreamAheadTest, EveryReadGetsTheRecordsUpToItsTimeAndNoMore) {
    for (int mode : {2, 3}) {
        BeginRun(mode);
        std::mt19937 rng(11);
        double until = 0;
        for (int i = 0; i < 200; ++i) {
            until += static_cast<double>(rng() % 40000);  // up to 40 µs of counting time
            present = until;
            ReadBoth(until, 1 + rng() % 3000);
        }
    }
}

TEST_F(StreamAheadTest, MadeAheadOfTheReaderStillTheSameStream) {
    BeginRun(3);
    present = 20e6;  // the maker may run 20 ms ahead of every read
    std::vector<uint32_t> a, b, piece(4096);
    for (double until = 0; until < 20e6; until += 1e6) {
        size_t n;
        while ((n = direct->Stream(until, piece.data(), piece.size())) > 0)
            a.insert(a.end(), piece.begin(), piece.begin() + static_cast<long>(n));
        while ((n = ahead->Stream(until, piece.data(), piece.size())) > 0)
            b.insert(b.end(), piece.begin(), piece.begin() + static_cast<long>(n));
    }
    ASSERT_GT(a.size(), 100000u);
    // the ahead stream may lie past the last read, never behind it
    ASSERT_GE(b.size(), a.size());
    EXPECT_TRUE(std::equal(a.begin(), a.end(), b.begin()));
}

// Reads as large as the USB streaming thread's (up to a few hundred thousand records):
// each one takes many blocks at once, from a block already read in part, both while the
// maker is ahead and while the read waits for it (the present just ahead of the read).
TEST_F(StreamAheadTest, ReadsOfManyBlocksGetTheSameStream) {
    for (double aheadNs : {20e6, 1e5}) {
        BeginRun(2);
        std::mt19937 rng(3);
        std::vector<uint32_t> a, b, piece(400000);
        for (double until = 5e6; until <= 60e6; until += 5e6) {
            present = until + aheadNs;
            const size_t size = 1 + rng() % piece.size();
            size_t n;
            while ((n = direct->Stream(until, piece.data(), size)) > 0)
                a.insert(a.end(), piece.begin(), piece.begin() + static_cast<long>(n));
            while ((n = ahead->Stream(until, piece.data(), size)) > 0)
                b.insert(b.end(), piece.begin(), piece.begin() + static_cast<long>(n));
        }
        ASSERT_GT(a.size(), 1000000u);
        ASSERT_GE(b.size(), a.size());
        EXPECT_TRUE(std::equal(a.begin(), a.end(), b.begin()));
    }
}

TEST_F(StreamAheadTest, ANewRunAndASkipStartOver) {
    BeginRun(3);
    present = 5e6;
    std::vector<uint32_t> piece(1000);
    ahead->Stream(1e6, piece.data(), piece.size());  // the maker runs ahead now
    BeginRun(2);
    present = 3e5;
    ReadBoth(3e5, 777);
    // A FIFO overflow skips past the present: both go on at the same place.
    direct->SkipTo(2e6);
    ahead->SkipTo(2e6);
    present = 2.5e6;
    ReadBoth(2.5e6, 500);
    EXPECT_EQ(0u, ahead->ReadyRecords());
}

}  // namespace
