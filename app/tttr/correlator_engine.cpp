#include "correlator_engine.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

#include "corr_counter.h"
#include "corr_divider.h"
#include "corr_fast_count.h"
#include "corr_lag_grid.h"
#include "corr_thread_priority.h"
#include "corr_worker_pool.h"
#include "correlator_pending.h"
#include "event_decoder.h"
#include "in_process_sync.h"

namespace {

// A pass counts in slices and looks between them whether records wait. A slice's start
// photons are set so that it takes about kSliceSeconds: long enough that the set-up of its
// jobs costs little beside them, and well within the 50 ms of records at the instrument's
// top rate that the pending batch holds.
constexpr double kSliceSeconds = 0.02;
constexpr uint64_t kFewestSlicePhotons = 16384, kMostSlicePhotons = 1u << 22;

struct Outputs {
    double* tau = nullptr;
    double* gAA = nullptr;
    double* gAB = nullptr;
    double* gBB = nullptr;
    double* gBA = nullptr;
    double* startTime = nullptr;
    double* timeSpan = nullptr;
    int* nA = nullptr;
    int* nB = nullptr;
};

// The process-wide correlator state, in two halves.
//
// The feed's half (`mutex`): set-up, the two pending batches, which of them the feeds fill,
// and whether a compute pass runs. A feed holds the lock only to copy its block in.
//
// The counting half (everything from the lag grid on: ring, decoder, time base, counts):
// while `passRunning` is set only the pass thread touches it, without a lock; otherwise
// only a thread that holds `mutex`. The pass thread clears `passRunning` under the lock
// when it finds no batch waiting, so a feed either hands its block to the running passes
// or wakes the thread for a new one. The thread lives from the first pass on, so that a
// feed never waits for a thread to start or end.
struct Engine {
    // Free of the Wine server (in_process_sync.h): the recording's measuring thread feeds.
    InProcessLock mutex;
    InProcessSignal idle;  // the pass thread has nothing to do
    InProcessSignal work;  // a batch waits, or the engine goes away
    std::thread compute;
    bool passRunning = false;
    bool quit = false;
    std::unique_ptr<CorrWorkerPool> pool;  // null: count on the pass's own threads
    int countingThreads = 0;               // 0: as many as the machine has cores
    std::atomic<int> resetRequest{0};
    std::atomic<int> abort{0};
    std::atomic<int> writing{0};  // a compute pass is writing the outputs
    // A pass counted while the abort flag was set and wrote nothing: the outputs lag
    // behind the counts until the flag is cleared (see CorrSetAbort).
    std::atomic<bool> writeOwed{false};
    std::atomic<void (*)()> passStartHook{nullptr};

    // Records that wait for a pass (see correlator_pending.h); feeds fill batch[filling].
    CorrPendingBatch batch[2];
    int filling = 0;
    // While a pass runs, the most records that may wait; more are dropped. Feeds that may
    // wait (CorrSetFeedNeverWaits(0)) never drop.
    size_t pendingLimit = kCorrDefaultPendingRecords;
    bool neverWait = false;

    std::atomic<uint64_t> fedRecords{0}, mostPending{0};
    std::atomic<uint64_t> droppedBlocks{0}, droppedRecords{0}, droppedPhotons{0};
    std::atomic<uint64_t> ringLostPhotons{0};
    // Records in the batch that feeds fill, and whether it has dropped blocks: read by the
    // pass thread to see that records wait.
    std::atomic<uint64_t> waitingRecords{0};
    std::atomic<bool> droppedWaiting{false};

    bool segmentBroken = false;  // blocks were dropped since the photons in the ring
    int64_t feedTime = 0;        // the newest time of everything fed (correlator units)
    int64_t newestPhotonTime = 0;
    int64_t excludedTime = 0;  // time that no counted start photon covers (dropped blocks)

    bool configured = false;
    bool computeFlag = false;
    int format = 0;
    uint64_t subsampling = 1;
    CorrDivider bySubsampling;  // divides by subsampling
    double unit = 0;
    uint32_t maskA = 0;  // bits 0 to 7 only
    uint32_t maskB = 0;
    Outputs out;

    uint32_t lags[kCorrMaxLags] = {};
    CorrWindowTable windows;
    CorrGrid grid{lags, 0, 0, &windows};

    CorrRing ring;
    EventDecoder decoder{EventFormat::kT2};
    uint64_t lastProcessed = 0;  // first photon not yet used as a start photon
    int64_t currentTime = 0;     // correlator units
    int64_t startTime = 0;       // current time at the last reset
    int64_t lostTime = 0;        // span of start photons lost to a full ring
    // Since the last reset: photons that the counting went over as start photons, and
    // those it had to skip (a full ring, dropped blocks); their ratio is the share counted.
    uint64_t countedPhotons = 0;
    uint64_t skippedPhotons = 0;
    std::atomic<double> countedShare{1.0};  // written with the results
    uint64_t slicePhotons = kFewestSlicePhotons;  // start photons of the next slice
    double decodeSecondsPerRecord = 0;             // as the last step decoded alongside took
    CorrGroupState group[2];
    uint64_t stopIndex[2] = {};

    ~Engine() {
        {
            std::lock_guard<InProcessLock> lock(mutex);
            quit = true;
        }
        work.notify_all();
        if (compute.joinable()) compute.join();
    }
};

Engine& TheEngine() {
    static Engine engine;
    return engine;
}

// Waits (the lock released meanwhile) until no pass runs; returns holding the lock, with
// the counting half the caller's.
void WaitPassEnded(Engine& e, std::unique_lock<InProcessLock>& lock) {
    e.idle.wait(lock, [&e] { return !e.passRunning; });
}

// The pool for `countingThreads` threads (the pass's own two threads among them); returns
// the number of threads that count.
int StartPool(Engine& e) {
    int threads = e.countingThreads;
    if (threads == 0) threads = static_cast<int>(std::thread::hardware_concurrency());
    if (threads <= 1) return 1;
    try {
        // The pool's threads count like the pass's own: at raised priority.
        e.pool = std::make_unique<CorrWorkerPool>(threads - 1, RaiseCurrentThreadPriority);
    } catch (const std::exception&) {
        e.pool.reset();  // no pool to be had: the pass counts on its own threads
        return 1;
    }
    return e.pool->Threads();
}

CorrCountOptions CountOptions(Engine& e) {
    CorrCountOptions options;
    options.pool = e.pool.get();
    return options;
}

void ClearCounts(Engine& e) {
    e.group[0].Clear();
    e.group[1].Clear();
}

void ClearOutputs(const Outputs& o) {
    for (int i = 0; i < kCorrOutputLength; ++i) o.gAA[i] = o.gAB[i] = o.gBB[i] = o.gBA[i] = 0;
    *o.startTime = 0;
    *o.timeSpan = 0;
    *o.nA = 0;
    *o.nB = 0;
}

// The group bits (bit 0: in A, bit 1: in B) of a channel 0..31.
uint8_t GroupBitsOf(const Engine& e, uint32_t channel) {
    return static_cast<uint8_t>(((e.maskA >> channel) & 1u) | ((e.maskB >> channel) & 1u) << 1);
}

// Books the start photons from `before` (at `beforeTime`) to the first still needed as
// given up unused: their span leaves the time span too.
void BookSkipped(Engine& e, uint64_t before, uint32_t beforeTime) {
    const uint64_t skipped = e.lastProcessed - before;
    if (skipped == 0) return;
    e.ringLostPhotons.fetch_add(skipped, std::memory_order_relaxed);
    e.lostTime += static_cast<uint32_t>(e.ring.Time(e.lastProcessed) - beforeTime);
    e.skippedPhotons += skipped;
}

// Stores photons in the ring (no lock: the caller owns the engine and no pass counts, or
// the ring has room for them beside every photon that the pass counts). Where the ring is
// full, the oldest start photons are overwritten.
void StorePhotons(Engine& e, const uint32_t* times, const uint8_t* bits, size_t n) {
    const uint64_t before = e.lastProcessed;
    const uint32_t beforeTime = e.ring.Time(before);  // read before the slot is taken
    e.lastProcessed = e.ring.AddMany(times, bits, n, before);
    BookSkipped(e, before, beforeTime);
}

// Stores one photon (no lock: the caller owns the engine and no pass runs).
void AddPhoton(Engine& e, uint64_t rawTime, uint32_t channel) {
    const uint64_t t = e.bySubsampling.Divide(rawTime);
    e.currentTime = e.newestPhotonTime = static_cast<int64_t>(t);
    const uint32_t time = static_cast<uint32_t>(t);
    const uint8_t bits = GroupBitsOf(e, channel);
    StorePhotons(e, &time, &bits, 1);
}

void ServeReset(Engine& e) {
    e.startTime = e.currentTime;
    e.ring.Clear();
    e.lastProcessed = 0;
    e.lostTime = e.excludedTime = 0;
    e.countedPhotons = e.skippedPhotons = 0;
    ClearCounts(e);
}

// After dropped blocks: the photons in the ring lack their partners in the dropped
// blocks, so those not yet used as start photons are given up and counting starts
// afresh after the gap. The time from the first of them to the end of the dropped
// blocks leaves the time span; the counts gathered so far stay.
void CloseSegment(Engine& e) {
    if (!e.segmentBroken) return;
    e.segmentBroken = false;
    const CorrRing& ring = e.ring;
    int64_t countedUntil = e.currentTime;
    if (ring.Count() > e.lastProcessed) {
        const uint32_t pending = ring.Time(ring.Count() - 1) - ring.Time(e.lastProcessed);
        countedUntil = e.newestPhotonTime - static_cast<int64_t>(pending);
        e.droppedPhotons += ring.Count() - e.lastProcessed;
        e.skippedPhotons += ring.Count() - e.lastProcessed;
    }
    e.excludedTime += e.feedTime - countedUntil;
    e.currentTime = e.feedTime;
    e.ring.Clear();
    e.lastProcessed = 0;
    for (CorrGroupState& g : e.group)
        for (uint64_t& k : g.pointer) k = 0;
}

bool Decoded(const Engine& e) {
    return e.format == kCorrFormatT2 || e.format == kCorrFormatT3;
}

// Records that are not decoded still move the time base: their overflows advance the
// decoder (as overflow records of the largest counts), and the newest time of everything
// fed becomes that of their newest photon or overflow.
void SkipTime(Engine& e, const CorrTimeSkip& skip) {
    if (!Decoded(e)) return;
    const uint64_t largest = e.format == kCorrFormatT2 ? kT2TagMask : kT3NsyncMask;
    const uint32_t overflow = kEventSpecialBit | kEventOverflowChannel << kEventChannelShift;
    for (uint64_t left = skip.overflowPeriods; left > 0;) {
        const uint64_t n = std::min(left, largest);
        e.decoder.Decode(overflow | static_cast<uint32_t>(n));
        left -= n;
    }
    if (skip.hasNewest)
        e.feedTime = static_cast<int64_t>(
            e.bySubsampling.Divide(e.decoder.OverflowSum() + skip.newestStamp));
}

// Decodes the records into the ring, a few hundred photons at a time.
void Decode(Engine& e, const uint32_t* records, size_t count) {
    if (!Decoded(e)) return;  // layouts not decoded
    uint8_t bitsOf[32];  // by the channel field's low five bits
    for (uint32_t c = 0; c < 32; ++c) bitsOf[c] = GroupBitsOf(e, c);
    constexpr size_t kChunk = 512;
    uint32_t times[kChunk];
    uint8_t bits[kChunk];
    size_t n = 0;
    for (size_t i = 0; i < count; ++i) {
        const DecodedEvent ev = e.decoder.Decode(records[i]);
        if (ev.kind == EventKind::kEvent) {
            const uint64_t t = e.bySubsampling.Divide(ev.time);
            e.currentTime = e.newestPhotonTime = static_cast<int64_t>(t);
            times[n] = static_cast<uint32_t>(t);
            bits[n] = bitsOf[ev.channel & 31u];
            if (++n == kChunk) {
                StorePhotons(e, times, bits, n);
                n = 0;
            }
        } else if (ev.kind == EventKind::kOverflow) {
            e.currentTime = static_cast<int64_t>(e.bySubsampling.Divide(ev.time));
        }
    }
    StorePhotons(e, times, bits, n);
}

int SaturatedInt(uint64_t v) {
    return v > INT_MAX ? INT_MAX : static_cast<int>(v);
}

void WriteResults(Engine& e) {
    const CorrRing& ring = e.ring;
    // The time covered by the start photons counted so far.
    uint32_t pending = 0;
    if (ring.Count() > e.lastProcessed)
        pending = ring.Time(ring.Count() - 1) - ring.Time(e.lastProcessed);
    const double span = static_cast<double>(e.currentTime - static_cast<int64_t>(pending) -
                                            e.startTime - e.lostTime - e.excludedTime);
    const double nA = static_cast<double>(e.group[0].starts);
    const double nB = static_cast<double>(e.group[1].starts);
    const Outputs& o = e.out;
    for (int j = 1; j <= e.grid.count - 2; ++j) {
        const double width = static_cast<double>(e.lags[j] - e.lags[j - 1]);
        const CorrGroupState& a = e.group[0];
        const CorrGroupState& b = e.group[1];
        o.gAA[j] = nA == 0 ? 0 : span / (nA * nA) * static_cast<double>(a.WindowOwn(j)) / width - 1;
        o.gBB[j] = nB == 0 ? 0 : span / (nB * nB) * static_cast<double>(b.WindowOwn(j)) / width - 1;
        const bool both = nA != 0 && nB != 0;
        o.gAB[j] = both ? span / (nA * nB) * static_cast<double>(a.WindowOther(j)) / width - 1 : 0;
        o.gBA[j] = both ? span / (nA * nB) * static_cast<double>(b.WindowOther(j)) / width - 1 : 0;
    }
    *o.startTime = static_cast<double>(e.startTime) * e.unit;
    *o.timeSpan = span * e.unit;
    *o.nA = SaturatedInt(e.group[0].starts);
    *o.nB = SaturatedInt(e.group[1].starts);
    const uint64_t offered = e.countedPhotons + e.skippedPhotons;
    e.countedShare = offered == 0 ? 1.0
                                  : static_cast<double>(e.countedPhotons) / static_cast<double>(offered);
}

// Writes the outputs, or, while the abort flag is set, leaves them owed. The write is
// announced before the flag is looked at; CorrSetAbort(1) sets the flag before it looks
// at this one, so either the write is skipped or the setter waits.
void WriteResultsUnlessAborted(Engine& e) {
    e.writing = 1;
    const bool write = e.abort.load() == 0;
    if (write) WriteResults(e);
    e.writeOwed = !write;
    e.writing = 0;
}

bool ValidOutputs(const Outputs& o) {
    return o.tau && o.gAA && o.gAB && o.gBB && o.gBA && o.startTime && o.timeSpan && o.nA && o.nB;
}

// Whether records wait for the pass thread (or blocks were dropped).
bool Backlogged(const Engine& e) {
    return e.waitingRecords.load(std::memory_order_relaxed) > 0 ||
           e.droppedWaiting.load(std::memory_order_relaxed);
}


uint64_t NextSlicePhotons(uint64_t photons, double seconds) {
    const double scaled = seconds > 0 ? static_cast<double>(photons) * kSliceSeconds / seconds
                                      : static_cast<double>(kMostSlicePhotons);
    const double bounded = std::min<double>(kMostSlicePhotons, std::max<double>(kFewestSlicePhotons, scaled));
    // At most double from one slice to the next, so that one quick slice does not make the
    // next one long.
    return std::min<uint64_t>(2 * photons, static_cast<uint64_t>(bounded));
}

// Counts the start photons whose lag range is complete (the fast counting applies), in
// slices, and stops after the slice during which records came, so that the pass thread
// takes them on within a slice's time. When the counting threads cannot keep up, the
// oldest start photons are skipped to make room for the new records (MakeRoom), a stretch
// at a time, instead of the feed dropping blocks, whose photons are partners too. The
// counted start photons are thus whole stretches of the stream, each with every photon of
// its lag windows in the ring; the skipped stretches leave the time span (lostTime), nA
// and nB, so G stays unbiased, and the share counted tells how many were skipped.
uint64_t CountSlices(Engine& e, const CorrAlongside* alongside, size_t alongsideRecords) {
    const CorrCountOptions options = CountOptions(e);
    // With work alongside, the counting leaves the newest photons alone (see
    // CorrCountFast). Where that leaves nothing to count, the work runs first, and the pass
    // counts what it brought where the fast path applies to it (else the next pass counts
    // them). Every slice keeps to the photons stored when the counting began: those that
    // the fast path was found to apply to.
    uint64_t newest = e.ring.Count() - 1;
    if (alongside != nullptr) {
        const bool beyondGuard = e.ring.Count() > e.lastProcessed + kCorrAlongsideGuard;
        if (beyondGuard) newest -= kCorrAlongsideGuard;
        if (!beyondGuard ||
            CorrFirstWaiting(e.ring, e.grid.maxLag, e.lastProcessed, newest) == e.lastProcessed) {
            alongside->run(alongside->context);
            alongside = nullptr;
            if (!CorrCountsTogether(e.ring, e.grid, e.group[0], e.group[1], e.lastProcessed))
                return e.lastProcessed;
            newest = e.ring.Count() - 1;
        }
    }
    const uint64_t waiting = CorrFirstWaiting(e.ring, e.grid.maxLag, e.lastProcessed, newest);
    uint64_t at = e.lastProcessed;
    while (at < waiting) {
        // The slice with the decoding alongside lasts about as long as that decoding, so
        // that neither waits long for the other.
        const double base = static_cast<double>(e.slicePhotons);
        double scale = 1;
        if (alongside != nullptr)
            scale = std::max(1.0, e.decodeSecondsPerRecord *
                                      static_cast<double>(alongsideRecords) / kSliceSeconds);
        const uint64_t photons = static_cast<uint64_t>(base * scale);
        const uint64_t stop = std::min(waiting, at + photons);
        // The counting's own time (the decoding alongside may have taken longer).
        const double took = CorrCountFast(&e.group[0], &e.group[1], e.ring, e.grid, at, stop,
                                          newest, options, alongside);
        if (stop - at == photons) e.slicePhotons = NextSlicePhotons(e.slicePhotons, took / scale);
        alongside = nullptr;
        at = stop;
        if (Backlogged(e)) break;
    }
    return at;
}

// One compute pass over the photons stored so far: counts the start photons whose lag
// range is complete, then writes the results unless a copy of them is under way. The work
// `alongside` (when given) runs during the counting, and has ended when the pass ends.
void CountPass(Engine& e, const CorrAlongside* alongside = nullptr, size_t alongsideRecords = 0) {
    if (void (*hook)() = e.passStartHook.load()) hook();
    const uint64_t before = e.lastProcessed;
    if (CorrCountsTogether(e.ring, e.grid, e.group[0], e.group[1], e.lastProcessed)) {
        // The usual case: one walk serves both groups, spread over the pool.
        e.stopIndex[0] = e.stopIndex[1] = CountSlices(e, alongside, alongsideRecords);
    } else {
        if (alongside != nullptr) alongside->run(alongside->context);
        std::thread countA;
        try {
            countA = std::thread(CorrCountThreadA);
        } catch (const std::system_error&) {
            // No second thread to be had: count group A on this one afterwards.
        }
        CorrCountThreadB();
        if (countA.joinable())
            countA.join();
        else
            CorrCountThreadA();
    }
    e.lastProcessed = e.stopIndex[0];  // both routines stop at the same photon
    e.countedPhotons += e.lastProcessed - before;

    WriteResultsUnlessAborted(e);
}

// The ring's slots that photons still to be start photons may use (the pad after the
// newest photon stays free).
constexpr uint64_t kRingRoom = kCorrRingSize - kCorrRingPad - 1;
// The most records decoded alongside one pass: a whole pending batch at the instrument's
// top rate (about 20 ms of one core).
constexpr uint64_t kMostStepRecords = 1u << 22;

// Records decoded per pass where the pass decodes them itself: as many as the ring takes
// without overwriting photons that are still to be start photons, within bounds. Photons
// are at most as many as records.
size_t StepRecords(const Engine& e) {
    constexpr uint64_t kFewest = 65536, kMost = 1u << 20;
    const uint64_t waiting = e.ring.Count() - e.lastProcessed;
    const uint64_t room = waiting < kRingRoom ? kRingRoom - waiting : 0;
    return static_cast<size_t>(std::min(kMost, std::max(kFewest, room)));
}

// Whether the records are decoded on a thread of the pool while the pass counts: the
// counting then never waits for the decoding, which alone takes most of a core at the
// instrument's top rate.
bool DecodesAlongside(const Engine& e) {
    return e.computeFlag && e.pool != nullptr && Decoded(e);
}

// Gives up the oldest start photons not yet counted, where the ring lacks room for the
// photons of `records` more records beside them, so that decoding them alongside the
// counting overwrites nothing that the counting reads.
void MakeRoom(Engine& e, size_t records) {
    const uint64_t waiting = e.ring.Count() - e.lastProcessed;
    if (waiting + records <= kRingRoom) return;
    const uint64_t before = e.lastProcessed;
    e.lastProcessed += waiting + records - kRingRoom;  // below the newest: a step is small
    BookSkipped(e, before, e.ring.Time(before));
}

// Steps shorter than this are not timed: their time says little.
constexpr size_t kFewestTimedRecords = 65536;

// The records to decode for a pass.
struct DecodeStep {
    Engine* e;
    const uint32_t* records;
    size_t count;
};
void DecodeStepRecords(void* context) {
    const DecodeStep& d = *static_cast<const DecodeStep*>(context);
    Decode(*d.e, d.records, d.count);
}
// The same on a thread of the pool, timed: the slice alongside is sized by it.
void DecodeStepAlongside(void* context) {
    const DecodeStep& d = *static_cast<const DecodeStep*>(context);
    const auto started = std::chrono::steady_clock::now();
    Decode(*d.e, d.records, d.count);
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - started;
    if (d.count >= kFewestTimedRecords)
        d.e->decodeSecondsPerRecord = took.count() / static_cast<double>(d.count);
}

// Decodes the records in steps, each with a compute pass when the engine counts; at least
// one pass even without records (it writes the results after a reset).
//
// With a pool, a step is decoded alongside the pass that counts the photons before it.
// The photons of the batch's last step are counted by one more pass, unless records
// wait: the next batch's first pass then counts them while it decodes its own.
//
// Without a pool, the pass decodes each step before it counts; while records pile up it
// decodes the rest at once, and the ring skips the oldest start photons rather than the
// feed dropping blocks.
void CountRecords(Engine& e, const uint32_t* records, size_t count) {
    size_t done = 0;
    do {
        const size_t left = count - done;
        const bool alongside = DecodesAlongside(e) && left > 0;
        size_t step = left;
        if (alongside)
            step = std::min<size_t>(left, kMostStepRecords);
        else if (!Backlogged(e))
            step = std::min(left, StepRecords(e));
        if (step > 0) CloseSegment(e);
        DecodeStep decode{&e, records + done, step};
        done += step;
        if (alongside) {
            MakeRoom(e, step);
            const CorrAlongside work{DecodeStepAlongside, &decode};
            CountPass(e, &work, step);
            if (done == count && !Backlogged(e)) CountPass(e);
        } else {
            DecodeStepRecords(&decode);
            if (e.computeFlag) CountPass(e);
        }
        if (step > 0) e.feedTime = e.currentTime;
    } while (done < count);
}

// Everything a batch holds, in stream order. Records before a reset only move the time
// base: the reset would clear what they counted.
void ProcessBatch(Engine& e, const CorrPendingBatch& batch) {
    size_t first = 0;
    if (batch.ResetAt() >= 0) {
        first = static_cast<size_t>(batch.ResetAt());
        CloseSegment(e);
        if (Decoded(e) && first > 0) {
            CorrTimeSkip skip;
            skip.Add(e.format == kCorrFormatT2, batch.Records(), first);
            SkipTime(e, skip);
            if (skip.hasNewest) e.currentTime = e.feedTime;
        }
        ServeReset(e);
    }
    CountRecords(e, batch.Records() + first, batch.Size() - first);
    if (batch.GapOpen()) {
        e.segmentBroken = true;
        e.skippedPhotons += batch.Gap().photons;
        SkipTime(e, batch.Gap());
    }
    if (batch.ResetAfterGap()) {
        CloseSegment(e);
        ServeReset(e);
        if (e.computeFlag) CountPass(e);
    }
}

// Works through the batch that feeds fill, on the calling thread (which holds the lock
// while no pass runs).
void ProcessFillingBatch(Engine& e) {
    CorrPendingBatch& batch = e.batch[e.filling];
    if (batch.Empty()) return;
    ProcessBatch(e, batch);
    batch.Clear();
    e.waitingRecords = 0;
    e.droppedWaiting = false;
}

// Sets the pass thread to work on the waiting records (the lock held, no pass running):
// wakes it, or starts it the first time.
int StartPass(Engine& e) {
    e.passRunning = true;
    if (e.compute.joinable()) {
        e.work.notify_one();
        return 0;
    }
    try {
        e.compute = std::thread(CorrComputeThread);
    } catch (const std::system_error&) {
        e.passRunning = false;  // the records wait for the next feed's pass
        return -4;
    }
    return 0;
}

// Room for the batches: every block fits an empty batch, and the limit fits.
bool ReserveBatches(Engine& e) {
    const size_t capacity = std::max<size_t>(e.pendingLimit, kCorrMaxFeedRecords);
    return e.batch[0].Reserve(capacity) && e.batch[1].Reserve(capacity);
}

void NotePending(Engine& e, uint64_t records) {
    if (records > e.mostPending.load(std::memory_order_relaxed))
        e.mostPending.store(records, std::memory_order_relaxed);
}

// The outputs of the passes that ended while the flag was set. Without this, a run whose
// last passes ended during a copy would keep showing (and saving) an earlier pass's
// results: no pass comes after them to write. A pass under way writes at its end.
void WriteOwedResults(Engine& e) {
    if (!e.writeOwed) return;
    std::lock_guard<InProcessLock> lock(e.mutex);
    if (e.passRunning || !e.writeOwed || !e.configured) return;
    WriteResultsUnlessAborted(e);
}

}  // namespace

int CorrInit(int compute, int format, double subsampling, double unit, double* tau, double* gAA,
             double* gAB, double* gBB, double* gBA, double* startTime, double* timeSpan, int* nA,
             int* nB, int pointsPerOctave, int maskA, int maskB) {
    Engine& e = TheEngine();
    std::unique_lock<InProcessLock> lock(e.mutex);
    WaitPassEnded(e, lock);
    e.configured = false;
    e.writeOwed = false;  // the outputs are new
    if (format < 0 || format > 4 || !(unit >= 0) || !(subsampling >= 1) ||
        !(subsampling <= 4294967295.0) || pointsPerOctave < 1 ||
        pointsPerOctave > kCorrMaxPointsPerOctave || maskA < 0 || maskA > 511 || maskB < 0 ||
        maskB > 511)
        return -1;
    const Outputs out{tau, gAA, gAB, gBB, gBA, startTime, timeSpan, nA, nB};
    if (!ValidOutputs(out)) return -2;
    e.computeFlag = compute != 0;
    e.format = format;
    e.subsampling = static_cast<uint64_t>(subsampling);
    e.bySubsampling = CorrDivider(e.subsampling);
    e.unit = unit;
    e.maskA = static_cast<uint32_t>(maskA) & 0xFFu;
    e.maskB = static_cast<uint32_t>(maskB) & 0xFFu;
    e.out = out;

    e.decoder = EventDecoder(format == kCorrFormatT3 ? EventFormat::kT3 : EventFormat::kT2);
    e.currentTime = e.startTime = e.lostTime = e.excludedTime = 0;
    e.feedTime = e.newestPhotonTime = 0;
    e.segmentBroken = false;
    e.droppedBlocks = e.droppedRecords = e.droppedPhotons = 0;
    e.fedRecords = e.mostPending = e.ringLostPhotons = e.waitingRecords = 0;
    e.droppedWaiting = false;
    e.countedPhotons = e.skippedPhotons = 0;
    e.countedShare = 1.0;
    e.lastProcessed = 0;
    e.resetRequest = 0;
    e.batch[0].Clear();
    e.batch[1].Clear();
    ClearCounts(e);
    ClearOutputs(out);
    if (!e.ring.Allocate() || !ReserveBatches(e)) return -3;
    e.ring.Clear();

    for (int i = 0; i < kCorrOutputLength; ++i) tau[i] = 0;
    e.grid.count =
        BuildCorrLagGrid(pointsPerOctave, unit * static_cast<double>(e.subsampling), e.lags, tau);
    e.grid.maxLag = e.lags[e.grid.count - 1];
    BuildCorrWindowTable(e.lags, e.grid.count, e.windows);
    if (!e.pool) StartPool(e);
    e.configured = true;
    return e.grid.count;
}

int CorrFeedRecords(const unsigned int* records, int count) {
    if (count < 0 || count > kCorrMaxFeedRecords) return -1;
    if (count == 0) return 0;
    if (records == nullptr) return -2;
    Engine& e = TheEngine();
    std::unique_lock<InProcessLock> lock(e.mutex);
    if (!e.configured) return -3;
    if (!e.neverWait) WaitPassEnded(e, lock);
    e.fedRecords.fetch_add(static_cast<uint64_t>(count), std::memory_order_relaxed);
    if (e.resetRequest.exchange(0) != 0) e.batch[e.filling].MarkReset();
    const size_t n = static_cast<size_t>(count);
    // While a pass runs the limit holds; otherwise the batch may fill up.
    size_t limit = e.passRunning ? e.pendingLimit : SIZE_MAX;
    if (!e.batch[e.filling].Append(records, n, limit)) {
        if (e.neverWait) {
            // No room: the block is not correlated; the file still gets it.
            const uint64_t photons =
                e.batch[e.filling].Drop(records, n, Decoded(e), e.format == kCorrFormatT2);
            e.droppedBlocks.fetch_add(1, std::memory_order_relaxed);
            e.droppedRecords.fetch_add(n, std::memory_order_relaxed);
            e.droppedPhotons.fetch_add(photons, std::memory_order_relaxed);
            e.droppedWaiting = true;
            return 0;
        }
        ProcessFillingBatch(e);  // no pass runs (we waited): room on this thread
        e.batch[e.filling].Append(records, n, SIZE_MAX);  // an empty batch takes any block
    }
    NotePending(e, e.batch[e.filling].Size());
    e.waitingRecords = e.batch[e.filling].Size();
    if (!e.computeFlag) {
        ProcessFillingBatch(e);  // no passes: the feed decodes
        return 0;
    }
    return e.passRunning ? 0 : StartPass(e);
}

void CorrSetFeedNeverWaits(int on) {
    Engine& e = TheEngine();
    std::lock_guard<InProcessLock> lock(e.mutex);
    e.neverWait = on != 0;
}

int CorrSetPendingLimit(int records) {
    if (records < 0 || records > kCorrMaxPendingRecords) return -1;
    Engine& e = TheEngine();
    std::unique_lock<InProcessLock> lock(e.mutex);
    WaitPassEnded(e, lock);
    ProcessFillingBatch(e);  // what waits fits any size
    const size_t before = e.pendingLimit;
    e.pendingLimit = static_cast<size_t>(records);
    if (!ReserveBatches(e)) {
        e.pendingLimit = before;
        return -3;
    }
    return records;
}

void CorrGetDropped(uint64_t* blocks, uint64_t* records, uint64_t* photons) {
    Engine& e = TheEngine();
    if (blocks) *blocks = e.droppedBlocks.load();
    if (records) *records = e.droppedRecords.load();
    if (photons) *photons = e.droppedPhotons.load();
}

void CorrGetFeedStats(CorrFeedStats* stats) {
    if (stats == nullptr) return;
    Engine& e = TheEngine();
    stats->fedRecords = e.fedRecords.load();
    stats->droppedBlocks = e.droppedBlocks.load();
    stats->droppedRecords = e.droppedRecords.load();
    stats->givenUpPhotons = e.droppedPhotons.load();
    stats->ringLostPhotons = e.ringLostPhotons.load();
    stats->mostPendingRecords = e.mostPending.load();
    stats->pendingRecords = e.waitingRecords.load();
}

int CorrSetCountingThreads(int threads) {
    Engine& e = TheEngine();
    std::unique_lock<InProcessLock> lock(e.mutex);
    WaitPassEnded(e, lock);
    e.countingThreads = threads < 0 ? 0 : threads;
    e.pool.reset();
    return StartPool(e);
}

void CorrRequestReset() {
    TheEngine().resetRequest = 1;
}

void CorrSetAbort(int on) {
    Engine& e = TheEngine();
    e.abort = on != 0;
    if (!on) {
        WriteOwedResults(e);
        return;
    }
    // A pass that checked the flag before it was set may be writing: let it finish.
    while (e.writing.load() != 0) std::this_thread::yield();
}

double CorrCountedShare() {
    return TheEngine().countedShare.load();
}

void CorrWaitIdle() {
    Engine& e = TheEngine();
    // The wait releases the lock, so feeds that must not wait go on meanwhile.
    std::unique_lock<InProcessLock> lock(e.mutex);
    WaitPassEnded(e, lock);
}

void CorrCountThreadA() {
    RaiseCurrentThreadPriority();
    Engine& e = TheEngine();
    e.stopIndex[0] =
        CorrCountGroup(0, e.ring, e.grid, e.group[0], e.lastProcessed, CountOptions(e));
}

void CorrCountThreadB() {
    RaiseCurrentThreadPriority();
    Engine& e = TheEngine();
    e.stopIndex[1] =
        CorrCountGroup(1, e.ring, e.grid, e.group[1], e.lastProcessed, CountOptions(e));
}

void CorrSetPassStartHook(void (*hook)()) {
    TheEngine().passStartHook = hook;
}

void CorrComputeThread() {
    RaiseCurrentThreadPriority();
    Engine& e = TheEngine();
    std::unique_lock<InProcessLock> lock(e.mutex);
    for (;;) {
        if (e.batch[e.filling].Empty()) {
            e.passRunning = false;  // the next feed sets it again and wakes us
            e.idle.notify_all();
            e.work.wait(lock, [&e] { return e.quit || e.passRunning; });
            if (e.quit) return;
            continue;
        }
        const int taken = e.filling;
        e.filling ^= 1;  // feeds go on into the other batch, which is empty
        e.waitingRecords = 0;
        e.droppedWaiting = false;
        lock.unlock();
        ProcessBatch(e, e.batch[taken]);
        e.batch[taken].Clear();  // ours until the next swap, which the lock orders after this
        lock.lock();
    }
}

void CorrAddPhoton(int64_t rawTime, int channel) {
    Engine& e = TheEngine();
    std::unique_lock<InProcessLock> lock(e.mutex);
    if (!e.configured || rawTime < 0) return;
    WaitPassEnded(e, lock);
    ProcessFillingBatch(e);  // records of a pass that could not start come first
    AddPhoton(e, static_cast<uint64_t>(rawTime), static_cast<uint32_t>(channel) & 31u);
}
