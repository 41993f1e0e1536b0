#include "correlator_engine.h"

#include <atomic>
#include <climits>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

#include "corr_counter.h"
#include "corr_divider.h"
#include "corr_lag_grid.h"
#include "corr_thread_priority.h"
#include "corr_worker_pool.h"
#include "event_decoder.h"

namespace {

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

// The process-wide correlator state. `mutex` serialises set-up, feeds and waits (the
// feed takes it once per block); the compute pass itself runs without a lock because
// the feed never touches what a pass uses while it runs: it either waits for the pass
// or, when feeds must not wait, drops its block and keeps only the time base.
struct Engine {
    std::mutex mutex;
    std::thread compute;
    std::unique_ptr<CorrWorkerPool> pool;  // null: count on the pass's own threads
    int countingThreads = 0;               // 0: as many as the machine has cores
    std::atomic<int> resetRequest{0};
    std::atomic<int> abort{0};
    std::atomic<int> writing{0};  // a compute pass is writing the outputs
    std::mutex idleMutex;
    std::condition_variable idle;  // a pass ended
    std::atomic<bool> passRunning{false};
    std::atomic<void (*)()> passStartHook{nullptr};

    // Feeds that find a pass still running drop their block (see CorrSetFeedNeverWaits).
    bool neverWait = false;
    bool segmentBroken = false;  // blocks were dropped since the photons in the ring
    int64_t feedTime = 0;        // the time base as the feeds know it (correlator units)
    int64_t newestPhotonTime = 0;
    int64_t excludedTime = 0;  // time that no counted start photon covers (dropped blocks)
    std::atomic<uint64_t> droppedBlocks{0}, droppedRecords{0}, droppedPhotons{0};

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
    CorrGroupState group[2];
    uint64_t stopIndex[2] = {};

    ~Engine() {
        if (compute.joinable()) compute.join();
    }
};

Engine& TheEngine() {
    static Engine engine;
    return engine;
}

void JoinCompute(Engine& e) {
    if (e.compute.joinable()) e.compute.join();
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

// Stores one photon (no lock: the caller owns the engine and no pass runs).
void AddPhoton(Engine& e, uint64_t rawTime, uint32_t channel) {
    const uint64_t t = e.bySubsampling.Divide(rawTime);
    e.currentTime = e.newestPhotonTime = static_cast<int64_t>(t);
    const bool inA = (e.maskA >> channel) & 1u;  // channel is 0..31
    const bool inB = (e.maskB >> channel) & 1u;
    const uint64_t before = e.lastProcessed;
    e.lastProcessed = e.ring.Add(static_cast<uint32_t>(t), inA, inB, before);
    if (e.lastProcessed != before) {
        // Start photons overwritten unused: their span leaves the time span too.
        e.lostTime += static_cast<uint32_t>(e.ring.Time(e.lastProcessed) - e.ring.Time(before));
    }
}

void ServeReset(Engine& e) {
    if (e.resetRequest.exchange(0) == 0) return;
    e.startTime = e.currentTime;
    e.ring.Clear();
    e.lastProcessed = 0;
    e.lostTime = e.excludedTime = 0;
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
    }
    e.excludedTime += e.feedTime - countedUntil;
    e.currentTime = e.feedTime;
    e.ring.Clear();
    e.lastProcessed = 0;
    for (CorrGroupState& g : e.group)
        for (uint64_t& k : g.pointer) k = 0;
}

// A block that comes while a pass runs: only its time base is kept (overflows and the
// newest time), in state that no pass reads.
void DropBlock(Engine& e, const unsigned int* records, int count) {
    e.segmentBroken = true;
    e.droppedBlocks += 1;
    e.droppedRecords += static_cast<uint64_t>(count);
    if (e.format != kCorrFormatT2 && e.format != kCorrFormatT3) return;
    // One light pass: the overflows advance the decoder; the photons are only counted.
    const uint32_t overflowMark = kEventSpecialBit | kEventOverflowChannel << kEventChannelShift;
    uint64_t photons = 0;
    int last = -1;  // the last photon or overflow
    for (int i = 0; i < count; ++i) {
        const uint32_t r = records[i];
        photons += (r & kEventSpecialBit) == 0;
        if ((r & overflowMark) == overflowMark) e.decoder.Decode(r);
        if ((r & kEventSpecialBit) == 0 || (r & overflowMark) == overflowMark) last = i;
    }
    int64_t newest = e.feedTime;
    if (last >= 0) {
        // A photon decodes to its time without touching the overflow sum, which no later
        // overflow has changed; an overflow's time is the sum itself.
        const uint32_t r = records[last];
        const uint64_t t =
            (r & kEventSpecialBit) == 0 ? e.decoder.Decode(r).time : e.decoder.OverflowSum();
        newest = static_cast<int64_t>(e.bySubsampling.Divide(t));
    }
    e.feedTime = newest;
    e.droppedPhotons += photons;
}

void Decode(Engine& e, const unsigned int* records, int count) {
    if (e.format != kCorrFormatT2 && e.format != kCorrFormatT3) return;  // layouts not decoded
    e.decoder.DecodeBlock(records, static_cast<size_t>(count), [&e](const DecodedEvent& ev) {
        if (ev.kind == EventKind::kEvent) {
            AddPhoton(e, ev.time, ev.channel & 31u);  // the channel field's low five bits
        } else if (ev.kind == EventKind::kOverflow) {
            e.currentTime = static_cast<int64_t>(e.bySubsampling.Divide(ev.time));
        }
    });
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
}

bool ValidOutputs(const Outputs& o) {
    return o.tau && o.gAA && o.gAB && o.gBB && o.gBA && o.startTime && o.timeSpan && o.nA && o.nB;
}

}  // namespace

int CorrInit(int compute, int format, double subsampling, double unit, double* tau, double* gAA,
             double* gAB, double* gBB, double* gBA, double* startTime, double* timeSpan, int* nA,
             int* nB, int pointsPerOctave, int maskA, int maskB) {
    Engine& e = TheEngine();
    std::lock_guard<std::mutex> lock(e.mutex);
    JoinCompute(e);
    e.configured = false;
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
    e.lastProcessed = 0;
    e.resetRequest = 0;
    ClearCounts(e);
    ClearOutputs(out);
    if (!e.ring.Allocate()) return -3;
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
    std::lock_guard<std::mutex> lock(e.mutex);
    if (!e.configured) return -3;
    if (e.neverWait && e.passRunning.load(std::memory_order_acquire)) {
        DropBlock(e, records, count);
        return 0;
    }
    JoinCompute(e);
    CloseSegment(e);
    ServeReset(e);
    Decode(e, records, count);
    e.feedTime = e.currentTime;
    if (!e.computeFlag) return 0;
    e.passRunning = true;
    try {
        e.compute = std::thread(CorrComputeThread);
    } catch (const std::system_error&) {
        e.passRunning = false;
        return -4;
    }
    return 0;
}

void CorrSetFeedNeverWaits(int on) {
    Engine& e = TheEngine();
    std::lock_guard<std::mutex> lock(e.mutex);
    e.neverWait = on != 0;
}

void CorrGetDropped(uint64_t* blocks, uint64_t* records, uint64_t* photons) {
    Engine& e = TheEngine();
    if (blocks) *blocks = e.droppedBlocks.load();
    if (records) *records = e.droppedRecords.load();
    if (photons) *photons = e.droppedPhotons.load();
}

int CorrSetCountingThreads(int threads) {
    Engine& e = TheEngine();
    std::lock_guard<std::mutex> lock(e.mutex);
    JoinCompute(e);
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
    if (!on) return;
    // A pass that checked the flag before it was set may be writing: let it finish.
    while (e.writing.load() != 0) std::this_thread::yield();
}

void CorrWaitIdle() {
    Engine& e = TheEngine();
    // Wait without holding the feed's lock, so that a feed that must not wait is never
    // held up by a waiter.
    {
        std::unique_lock<std::mutex> lock(e.idleMutex);
        e.idle.wait(lock, [&e] { return !e.passRunning.load(); });
    }
    std::lock_guard<std::mutex> lock(e.mutex);
    if (!e.passRunning.load()) JoinCompute(e);  // ended: the join only reaps the thread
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
    Engine& e = TheEngine();
    if (void (*hook)() = e.passStartHook.load()) hook();
    if (CorrCountsTogether(e.ring, e.grid, e.group[0], e.group[1], e.lastProcessed)) {
        // The usual case: one walk serves both groups, spread over the pool.
        RaiseCurrentThreadPriority();
        e.stopIndex[0] = e.stopIndex[1] = CorrCountGroups(e.ring, e.grid, e.group[0], e.group[1],
                                                          e.lastProcessed, CountOptions(e));
    } else {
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

    // Announce the write before looking at the flag; CorrSetAbort(1) sets the flag
    // before it looks at this one, so either the pass skips or the setter waits.
    e.writing = 1;
    if (e.abort.load() == 0) WriteResults(e);
    e.writing = 0;
    {
        std::lock_guard<std::mutex> lock(e.idleMutex);
        e.passRunning.store(false, std::memory_order_release);
    }
    e.idle.notify_all();
}

void CorrAddPhoton(int64_t rawTime, int channel) {
    Engine& e = TheEngine();
    std::lock_guard<std::mutex> lock(e.mutex);
    if (!e.configured || rawTime < 0) return;
    JoinCompute(e);
    AddPhoton(e, static_cast<uint64_t>(rawTime), static_cast<uint32_t>(channel) & 31u);
}
