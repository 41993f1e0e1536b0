#include "correlator_engine.h"

#include <atomic>
#include <climits>
#include <mutex>
#include <system_error>
#include <thread>

#include "corr_counter.h"
#include "corr_lag_grid.h"
#include "corr_thread_priority.h"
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
// the feed never touches the photons while a pass runs.
struct Engine {
    std::mutex mutex;
    std::thread compute;
    std::atomic<int> resetRequest{0};
    std::atomic<int> abort{0};
    std::atomic<int> writing{0};  // a compute pass is writing the outputs

    bool configured = false;
    bool computeFlag = false;
    int format = 0;
    uint64_t subsampling = 1;
    double unit = 0;
    uint32_t maskA = 0;  // bits 0 to 7 only
    uint32_t maskB = 0;
    Outputs out;

    uint32_t lags[kCorrMaxLags] = {};
    CorrGrid grid{lags, 0, 0};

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
    const uint64_t t = e.subsampling == 1 ? rawTime : rawTime / e.subsampling;
    e.currentTime = static_cast<int64_t>(t);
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
    e.lostTime = 0;
    ClearCounts(e);
}

void Decode(Engine& e, const unsigned int* records, int count) {
    if (e.format != kCorrFormatT2 && e.format != kCorrFormatT3) return;  // layouts not decoded
    e.decoder.DecodeBlock(records, static_cast<size_t>(count), [&e](const DecodedEvent& ev) {
        if (ev.kind == EventKind::kEvent) {
            AddPhoton(e, ev.time, ev.channel & 31u);  // the channel field's low five bits
        } else if (ev.kind == EventKind::kOverflow) {
            e.currentTime = static_cast<int64_t>(ev.time / e.subsampling);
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
                                            e.startTime - e.lostTime);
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
    e.unit = unit;
    e.maskA = static_cast<uint32_t>(maskA) & 0xFFu;
    e.maskB = static_cast<uint32_t>(maskB) & 0xFFu;
    e.out = out;

    e.decoder = EventDecoder(format == kCorrFormatT3 ? EventFormat::kT3 : EventFormat::kT2);
    e.currentTime = e.startTime = e.lostTime = 0;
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
    JoinCompute(e);
    ServeReset(e);
    Decode(e, records, count);
    if (!e.computeFlag) return 0;
    try {
        e.compute = std::thread(CorrComputeThread);
    } catch (const std::system_error&) {
        return -4;
    }
    return 0;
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
    std::lock_guard<std::mutex> lock(e.mutex);
    JoinCompute(e);
}

void CorrCountThreadA() {
    RaiseCurrentThreadPriority();
    Engine& e = TheEngine();
    e.stopIndex[0] = CorrCountGroup(0, e.ring, e.grid, e.group[0], e.lastProcessed);
}

void CorrCountThreadB() {
    RaiseCurrentThreadPriority();
    Engine& e = TheEngine();
    e.stopIndex[1] = CorrCountGroup(1, e.ring, e.grid, e.group[1], e.lastProcessed);
}

void CorrComputeThread() {
    Engine& e = TheEngine();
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
    e.lastProcessed = e.stopIndex[0];  // both routines stop at the same photon

    // Announce the write before looking at the flag; CorrSetAbort(1) sets the flag
    // before it looks at this one, so either the pass skips or the setter waits.
    e.writing = 1;
    if (e.abort.load() == 0) WriteResults(e);
    e.writing = 0;
}

void CorrAddPhoton(int64_t rawTime, int channel) {
    Engine& e = TheEngine();
    std::lock_guard<std::mutex> lock(e.mutex);
    if (!e.configured || rawTime < 0) return;
    JoinCompute(e);
    AddPhoton(e, static_cast<uint64_t>(rawTime), static_cast<uint32_t>(channel) & 31u);
}
