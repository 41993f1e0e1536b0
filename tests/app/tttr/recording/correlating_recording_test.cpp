// A correlating recording whose correlator is slowed: every record reaches the file; the
// blocks that come while a compute pass is held wait for the next pass, only those that
// no longer fit the pending limit are dropped, whole; and the results are exactly the
// pair counts of the stretches that were correlated, normalised to the time they cover.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <random>
#include <vector>

#include "corr_stream.h"
#include "correlator_engine.h"
#include "event_decoder.h"
#include "recorder_fixture.h"

namespace {

// Holds every compute pass until the instrument has been read a few more times (or the
// test lets go), and adds up the records that the feeds took meanwhile without dropping.
// The instrument's second read waits for the first hold, so that however the threads are
// scheduled, reads come while a pass is held.
struct SlowCorrelator {
    static constexpr int kHeldReads = 3;
    static std::mutex mutex;
    static std::condition_variable changed;
    static int reads;
    static int holds;
    static bool released;
    static uint64_t keptWhileHeld;

    static void Reset() {
        std::lock_guard<std::mutex> lock(mutex);
        reads = holds = 0;
        released = false;
        keptWhileHeld = 0;
    }
    static void WaitFirstHold() {
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait(lock, [] { return released || holds > 0; });
    }
    static void CountRead() {
        std::lock_guard<std::mutex> lock(mutex);
        ++reads;
        changed.notify_all();
    }
    static void Release() {
        std::lock_guard<std::mutex> lock(mutex);
        released = true;
        changed.notify_all();
    }
    static void Hold() {
        CorrFeedStats before, after;
        CorrGetFeedStats(&before);
        std::unique_lock<std::mutex> lock(mutex);
        ++holds;
        changed.notify_all();
        const int until = reads + kHeldReads;
        changed.wait(lock, [until] { return released || reads >= until; });
        CorrGetFeedStats(&after);
        keptWhileHeld +=
            (after.fedRecords - after.droppedRecords) - (before.fedRecords - before.droppedRecords);
    }
};
std::mutex SlowCorrelator::mutex;
std::condition_variable SlowCorrelator::changed;
int SlowCorrelator::reads = 0;
int SlowCorrelator::holds = 0;
bool SlowCorrelator::released = false;
uint64_t SlowCorrelator::keptWhileHeld = 0;

struct CorrOutputs {
    std::vector<double> tau = std::vector<double>(kCorrOutputLength);
    std::vector<double> g[4];  // G(A,A), G(A,B), G(B,B), G(B,A)
    double startTime = 0, span = 0;
    int nA = 0, nB = 0;
    CorrOutputs() {
        for (auto& v : g) v.assign(kCorrOutputLength, 0);
    }
};

// A stretch of kept blocks: its photons, the time it starts at (raw units) and the newest
// photon or overflow time at its end.
struct Stretch {
    std::vector<TruthPhoton> photons;
    uint64_t start = 0;
    uint64_t end = 0;
};

// The stretches of the stream that the correlator kept, read by read.
std::vector<Stretch> KeptStretches(const std::vector<uint32_t>& records,
                                   const std::vector<int>& reads,
                                   const std::vector<bool>& dropped) {
    EventDecoder decoder(EventFormat::kT2);
    uint64_t newest = 0;  // the time base as the engine keeps it
    std::vector<Stretch> stretches;
    bool afterGap = true;
    size_t at = 0;
    for (size_t i = 0; i < reads.size(); ++i) {
        if (!dropped[i] && afterGap) stretches.push_back({{}, newest, newest});
        afterGap = dropped[i];
        for (int k = 0; k < reads[i]; ++k) {
            const DecodedEvent e = decoder.Decode(records[at++]);
            if (e.kind != EventKind::kEvent && e.kind != EventKind::kOverflow) continue;
            newest = e.time;
            if (dropped[i]) continue;
            if (e.kind == EventKind::kEvent)
                stretches.back().photons.push_back({e.time, e.channel & 31u});
            stretches.back().end = newest;
        }
    }
    return stretches;
}

// The engine's results for the kept stretches: pair counts added up, and each stretch's
// time from its start to its first photon that never became a start photon (the last
// stretch: to its end less that same pending time).
ReferenceResult Expected(const std::vector<Stretch>& stretches, const std::vector<uint32_t>& lags,
                         uint32_t maskA, uint32_t maskB) {
    PairCounts total = BrutePairs({}, 1, lags, maskA, maskB);
    double span = 0;
    for (size_t s = 0; s < stretches.size(); ++s) {
        const Stretch& st = stretches[s];
        const PairCounts c = BrutePairs(st.photons, 1, lags, maskA, maskB);
        total.Add(c);
        const bool last = s + 1 == stretches.size();
        const uint64_t until = last || st.photons.empty()
                                   ? st.end - static_cast<uint64_t>(c.pending)
                                   : st.photons.back().raw - static_cast<uint64_t>(c.pending);
        span += static_cast<double>(until - st.start);
    }
    return Normalise(total, lags, span);
}

// Reads of 2,100 to 2,499 records: with a limit of 4,000 the first block that comes while
// a pass is held always waits, and the second never fits.
std::vector<int> RandomReads(size_t total, uint32_t seed) {
    std::mt19937 random(seed);
    std::vector<int> reads;
    for (size_t sum = 0; sum < total; sum += static_cast<size_t>(reads.back()))
        reads.push_back(static_cast<int>(std::min<size_t>(2100 + random() % 400, total - sum)));
    return reads;
}

struct SlowCase {
    const char* name;
    int pendingLimit;
    bool expectDrops;
};

TEST_F(RecorderTest, SlowCorrelatorLosesNoRecordAndCountsExactlyWhatItKept) {
    const SlowCase cases[] = {
        {"room for everything", kCorrDefaultPendingRecords, false},
        {"room for two reads", 4000, true},
    };
    const double unit = 1e-4;  // lags up to about 1,000 tag units
    const uint32_t maskA = 0x5, maskB = 0x6;
    const TestStream stream = MakeStream({true, 40000, 1, 6, 4, 19});
    for (const SlowCase& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        CorrOutputs out;
        ASSERT_EQ(c.pendingLimit, CorrSetPendingLimit(c.pendingLimit));
        ASSERT_GT(CorrInit(1, kCorrFormatT2, 1, unit, out.tau.data(), out.g[0].data(),
                           out.g[1].data(), out.g[2].data(), out.g[3].data(), &out.startTime,
                           &out.span, &out.nA, &out.nB, 4, maskA, maskB),
                  0);
        CorrRequestReset();
        SlowCorrelator::Reset();
        CorrSetPassStartHook(SlowCorrelator::Hold);
        SetCorrelatorFeed(1);  // the recorder's own feed, which must never wait

        device.source = &stream.records;
        device.reads = RandomReads(stream.records.size(), 5);
        // Before each read the feeds of all earlier reads are done: what they dropped.
        std::vector<uint64_t> droppedBefore;
        device.onRead = [&droppedBefore](int read) {
            if (read == 1) SlowCorrelator::WaitFirstHold();
            uint64_t records = 0;
            CorrGetDropped(nullptr, &records, nullptr);
            droppedBefore.push_back(records);
            SlowCorrelator::CountRead();
        };
        Start();
        WaitEnd();
        SlowCorrelator::Release();
        CorrWaitIdle();
        CorrSetPassStartHook(nullptr);
        CorrSetFeedNeverWaits(0);
        SetCorrelatorFeed(0);
        CorrSetPendingLimit(kCorrDefaultPendingRecords);

        // The file has every record.
        const RecordedFile f = ReadRecording();
        EXPECT_TRUE(f.checksumValid);
        EXPECT_EQ(f.records, stream.records);
        EXPECT_EQ(model->m_tttr.engineError.load(), 0);

        // Which reads the correlator dropped: whole blocks or nothing.
        ASSERT_GT(droppedBefore.size(), device.reads.size());
        std::vector<bool> dropped;
        for (size_t i = 0; i < device.reads.size(); ++i) {
            const uint64_t lost = droppedBefore[i + 1] - droppedBefore[i];
            ASSERT_TRUE(lost == 0 || lost == static_cast<uint64_t>(device.reads[i])) << i;
            dropped.push_back(lost != 0);
        }
        CorrFeedStats stats;
        CorrGetFeedStats(&stats);
        EXPECT_EQ(stats.fedRecords, stream.records.size());
        EXPECT_EQ(stats.droppedRecords, droppedBefore.back());
        EXPECT_EQ(stats.ringLostPhotons, 0u);
        EXPECT_GT(SlowCorrelator::keptWhileHeld, 0u);  // records waited for a held pass
        if (c.expectDrops) {
            EXPECT_GT(stats.droppedBlocks, 0u);
        } else {
            EXPECT_EQ(stats.droppedBlocks, 0u);
        }

        std::vector<uint32_t> lags;
        for (double t : out.tau) {
            if (!lags.empty() && t == 0) break;
            lags.push_back(static_cast<uint32_t>(std::llround(t / unit)));
        }
        const std::vector<Stretch> stretches = KeptStretches(stream.records, device.reads, dropped);
        EXPECT_EQ(stats.droppedBlocks,
                  static_cast<uint64_t>(std::count(dropped.begin(), dropped.end(), true)));
        if (!c.expectDrops) {
            EXPECT_EQ(stretches.size(), 1u);
        }
        const ReferenceResult ref = Expected(stretches, lags, maskA, maskB);
        ASSERT_GT(ref.nA, 1000u);
        EXPECT_EQ(static_cast<int>(ref.nA), out.nA);
        EXPECT_EQ(static_cast<int>(ref.nB), out.nB);
        EXPECT_NEAR(ref.span * unit, out.span, 1e-9);
        for (int j = 0; j < kCorrOutputLength; ++j) {
            ASSERT_NEAR(ref.gAA[j], out.g[0][j], 1e-9) << "G(A,A) at " << j;
            ASSERT_NEAR(ref.gAB[j], out.g[1][j], 1e-9) << "G(A,B) at " << j;
            ASSERT_NEAR(ref.gBB[j], out.g[2][j], 1e-9) << "G(B,B) at " << j;
            ASSERT_NEAR(ref.gBA[j], out.g[3][j], 1e-9) << "G(B,A) at " << j;
        }
    }
}

}  // namespace
