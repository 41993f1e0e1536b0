#pragma once
// The instrument's time-tagged record path, after the inputs: the event filter (a delay
// line that decides each event once every neighbour within the coincidence range is
// known) and the record encoder (T2 time tags, T3 dtime and sync counter, markers,
// overflow records compressed over the hold time).
//
// Pulses go in strictly in time order; Flush(t) says that no pulse earlier than t will
// come, so that held events can be decided and held overflows written.
//
// Filter rule (ours): an event on a "use" channel counts the use-channel events within
// +-time range of it, itself included (n); it passes when n > match value, or, with
// inverse set, when n <= match value. An event on a "pass" channel that is not a use
// channel passes; an event on neither is removed. Markers and overflows always pass. In
// test mode the filter decides and counts, but every event is written.
//
// T3: the sync pulses are no events; they come at a fixed period, so the sync number and
// the time since the last sync of every event are worked out from its time (sync i lies
// at floor(i x period / base resolution)), and so are the sync-counter overflows.

#include <cstdint>
#include <deque>
#include <vector>

#include "tttr_control.h"

namespace sim {

enum class PulseKind : uint8_t { kSync, kPhoton, kMarker };

struct Pulse {
    uint64_t t = 0;  // base-resolution units since the run began
    PulseKind kind = PulseKind::kPhoton;
    uint8_t channel = 0;  // photon: input channel 0 or 1; marker: marker bits 1..15
};

struct PipelineConfig {
    bool t3 = false;
    uint64_t holdUnits = 0;   // overflow hold time in base-resolution units
    unsigned dtimeShift = 0;  // T3: dtime = (t - sync) >> shift (the binning)
    bool recordSync = false;  // T2: sync pulses written as special records (channel 0)
    double syncPeriodPs = 0;  // T3: period of the (divided) sync; 0: no sync, no records
    double baseResPs = 5;
    bool oneOverflowAsZero = false;  // a single overflow is written with count field 0
    bool filterEnabled = false;
    bool testMode = false;
    FilterSettings filter;
};

class TttrPipeline {
  public:
    static constexpr uint32_t kOverflowRecord = 0xFE000000u;  // special, channel 63
    static constexpr uint32_t kSpecial = 0x80000000u;

    void Begin(const PipelineConfig& config);
    void Push(const Pulse& pulse, std::vector<uint32_t>& out);
    // The same for a run of pulses in time order.
    void PushAll(const Pulse* pulses, size_t count, std::vector<uint32_t>& out);
    void Flush(uint64_t safeTime, std::vector<uint32_t>& out);
    // Closes a block at a period boundary `end` (T2: a multiple of 2^25 units; T3: the
    // time of the sync whose number is a multiple of 1024): held events are dropped, the
    // boundary is counted and every held overflow is written.
    void EndBlock(uint64_t end, std::vector<uint32_t>& out);
    // Goes on at `t` as if nothing had come before it since the last pulse: held events
    // and held overflows are dropped (records lost in a FIFO overflow).
    void SkipTo(uint64_t t);
    const FilterCounts& Counts() const { return counts_; }

  private:
    struct Held {
        Pulse pulse;
        int bit;  // filter channel bit (8 sync, 0-3 inputs), -1: always passes
    };

    bool Filtering() const { return config_.filterEnabled || config_.testMode; }
    int FilterBit(const Pulse& p) const;
    void Release(uint64_t horizon, std::vector<uint32_t>& out);
    bool Decide(const Held& h) const;
    void CountIn(int bit);
    void CountOut(int bit);

    void Encode(const Pulse& p, std::vector<uint32_t>& out);
    void AdvanceTo(uint64_t t, std::vector<uint32_t>& out);
    void Boundary(uint64_t at, std::vector<uint32_t>& out);
    void Tick(uint64_t now, std::vector<uint32_t>& out);
    void EmitOverflow(std::vector<uint32_t>& out);
    void Write(uint32_t record, std::vector<uint32_t>& out);
    void WriteMarker(uint32_t record, uint32_t bits, uint64_t t, std::vector<uint32_t>& out);
    uint64_t SyncTime(uint64_t index) const;
    uint64_t SyncIndexAt(uint64_t t);
    uint64_t NextBoundaryTime() const;

    PipelineConfig config_;
    std::deque<Held> held_;
    std::deque<uint64_t> useTimes_;
    FilterCounts counts_;
    // Encoder.
    uint64_t nextBoundary_ = 0;                             // time of the next overflow boundary
    uint64_t boundaries_ = 0;                               // overflow boundaries passed
    uint64_t pending_ = 0;                                  // overflows held
    uint64_t firstPending_ = 0;                             // time of the first held overflow
    const std::vector<uint32_t>* lastMarkerOut_ = nullptr;  // for merging coincident markers
    size_t lastMarkerPos_ = 0;
    uint64_t lastMarkerT_ = 0;
    // The sync interval of the last T3 event: [syncFrom_, syncTo_) belongs to syncIndex_.
    uint64_t syncIndex_ = 0, syncFrom_ = 0, syncTo_ = 0;
    double syncUnits_ = 0;  // T3: sync period in base-resolution units
};

}  // namespace sim
