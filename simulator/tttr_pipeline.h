#pragma once
// The instrument's time-tagged record path, after the inputs: the event filter (a delay
// line that decides each event once every neighbour within the coincidence range is
// known) and the record encoder (T2 time tags, T3 dtime and sync counter, markers,
// overflow records compressed over the hold time).
//
// Events come in as sortable words (event_key) strictly in time order, a run of them at
// a time, each run with the time before which every event is known ("safe time"), so
// that held events can be decided and held overflows written. Records go straight into
// the caller's buffer; Bound() says how much room a run may take.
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

#include <cstddef>
#include <cstdint>
#include <vector>

#include "event_key.h"
#include "raw_buffer.h"
#include "t3_whole_period.h"
#include "tttr_control.h"

namespace sim {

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
    // The most records Push may write for `count` more events up to `safeTime`.
    size_t Bound(size_t count, uint64_t safeTime) const;
    // Takes `count` events in time order (none earlier than one before) and says that no
    // event earlier than `safeTime` will come. Writes the records that are due to `out`
    // (room for Bound) and returns how many.
    size_t Push(const uint64_t* keys, size_t count, uint64_t safeTime, uint32_t* out);
    // Closes a block at a period boundary `end` (T2: a multiple of 2^25 units; T3: the
    // time of the sync whose number is a multiple of 1024): held events are dropped, the
    // boundary is counted and every held overflow is written. At most 2 records.
    size_t EndBlock(uint64_t end, uint32_t* out);
    // Goes on at `t` as if nothing had come before it since the last event: held events
    // and held overflows are dropped (records lost in a FIFO overflow).
    void SkipTo(uint64_t t);
    const FilterCounts& Counts() const { return counts_; }

  private:
    bool Filtering() const { return config_.filterEnabled || config_.testMode; }
    // kCount: the events are counted in and out here (not when the filter has
    // counted them already).
    template <bool kCount>
    uint32_t* EncodeT2(const uint64_t* keys, size_t count, uint32_t* w);
    template <bool kCount>
    uint32_t* EncodeT3(const uint64_t* keys, size_t count, uint32_t* w);
    template <bool kCount, bool kWholePeriod>
    uint32_t* EncodeT3Run(const uint64_t* keys, size_t count, uint32_t* w);
    uint32_t* EncodeOne(uint64_t key, uint32_t* w);
    uint32_t* FilterAndEncode(const uint64_t* keys, size_t count, uint64_t safeTime, uint32_t* w);
    void TrimFilter();
    void CountIn(unsigned code);
    void CountOut(unsigned code);

    uint32_t* AdvanceTo(uint64_t t, uint32_t* w);
    uint32_t* Boundary(uint64_t at, uint32_t* w);
    uint32_t* EmitOverflow(uint32_t* w);
    uint32_t* Write(uint32_t record, uint32_t* w);
    void Settle() { slowFrom_ = pending_ > 0 ? 0 : nextBoundary_; }
    uint64_t SyncTime(uint64_t index) const;
    void LocateSync(uint64_t t);
    void JumpToSync(uint64_t t);
    uint64_t NextBoundaryTime() const;

    PipelineConfig config_;
    FilterCounts counts_;
    // Filter: events not yet decided, and the use-channel times around them (both from
    // their head index on); the events decided to be written.
    RawBuffer<uint64_t> held_;
    size_t heldHead_ = 0;
    RawBuffer<uint64_t> useTimes_;
    RawBuffer<uint64_t> written_;
    size_t useHead_ = 0;
    size_t useLo_ = 0, useHi_ = 0;  // the window of the last event decided by walking it
    size_t useNext_ = 0;            // the use time of the next use-channel event to decide
    // Encoder.
    uint64_t nextBoundary_ = 0;  // time of the next overflow boundary
    uint64_t slowFrom_ = 0;      // events from this time on take the general path
    uint64_t boundaries_ = 0;    // overflow boundaries passed
    uint64_t pending_ = 0;       // overflows held
    uint64_t firstPending_ = 0;  // time of the first held overflow
    // The sync interval of the last T3 event: [syncFrom_, syncTo_) belongs to syncIndex_.
    uint64_t syncIndex_ = 0, syncFrom_ = 0, syncTo_ = 0;
    double syncUnits_ = 0;    // T3: sync period in base-resolution units
    double unitsToSync_ = 0;  // its inverse
    WholeSyncDivider whole_;  // T3: the period when it is a whole number of units
};

}  // namespace sim
