#pragma once
// Event records of the time-tagged modes T2 and T3: sync pulses, photons on each input
// channel after a delay with an exponential decay (one photon per laser pulse with the
// probability channel rate / sync rate), marker pulses on the four marker inputs (random
// or at given times), all through the instrument's record path (tttr_pipeline.h) with
// the settings of tttr_control.h: marker enables, edges and hold-off, overflow
// compression, event filter and test mode, and in T2 the sync events when the sync
// channel is enabled.
//
//   auto control = sim::InstallTttr(inst);
//   auto gen = std::make_shared<sim::TttrGenerator>(control, options);
//   parts.engine->SetSource(gen);
//
// Timed (Generate) and streamed (Stream) the records follow the counting time exactly:
// one stream per run, reproducible from the seed, made a bounded slice of time at a
// time straight into the caller's buffer (tttr_sources.h makes the events in time
// order, tttr_pipeline.h turns them into records). Streamed with the event filter on,
// the sources make their events a few slices ahead on a thread of their own
// (source_ahead.h) while the record path filters the current slice: the same records,
// with room to spare at the instrument's top rate. At full speed (Fill) records are copied from one precomputed block
// per run, a whole number of overflow periods long, so that the block repeated is still
// a valid, ever-growing stream.

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "fast_random.h"
#include "measurement_engine.h"
#include "raw_buffer.h"
#include "source_ahead.h"
#include "tttr_control.h"
#include "tttr_pipeline.h"
#include "tttr_sources.h"

namespace sim {

struct TttrGeneratorOptions {
    double syncHz = 10e6;
    double channelHz[2] = {400e3, 200e3};
    double delayPs[2] = {2000, 3000};
    double tauPs[2] = {1500, 3000};
    double markerHz[4] = {0, 0, 0, 0};      // random marker pulses per input
    double markerWidthNs = 50;              // the falling edge follows the rising one
    std::vector<MarkerPulse> markerPulses;  // marker pulses at given times (sorted or not)
    bool oneOverflowAsZero = false;         // write a single overflow with count field 0
    uint64_t seed = 770;
    size_t blockRecords = 1u << 20;  // full speed: at least this many records per block
};

class TttrGenerator : public EventSource {
  public:
    explicit TttrGenerator(std::shared_ptr<TttrControl> control,
                           const TttrGeneratorOptions& options = {});

    void SetOptions(const TttrGeneratorOptions& options);
    TttrGeneratorOptions Options() const;

    void BeginRun(const RunContext& run) override;
    void Generate(double durationNs, std::vector<uint32_t>& out) override;
    size_t Fill(uint32_t* out, size_t maxRecords) override;
    SignalRates Rates() const override;
    size_t Stream(double untilNs, uint32_t* out, size_t maxRecords) override;
    void SkipTo(double ns) override;
    double StreamedNs() const override;
    double RecordsPerNs() const override;

    // The full-speed block of the current run (built when first asked for).
    std::vector<uint32_t> Block();
    FilterCounts Counts() const;

  private:
    struct RunState {
        TttrPipeline pipe;
        TttrSources sources;
        double nowPs = 0;          // timed: counting time generated so far
        uint64_t doneUnits = 0;    // every event before this time has passed the pipeline
        uint64_t records = 0;      // records written
        RawBuffer<uint64_t> work;  // events made and not yet due, in time order
        // Streamed with the sources ahead: the events are made up to producedUnits;
        // `sources` are as they were at sourcesFrom, `work` was workBefore there.
        uint64_t producedUnits = 0;
        uint64_t sourcesFrom = 0;
        RawBuffer<uint64_t> workBefore;
    };

    bool Active() const { return mode_ == 2 || mode_ == 3; }
    // Events made ahead on a thread of their own pay where the record path filters them;
    // otherwise handing them over between cores costs more than making them here.
    bool AheadPays() const { return config_.filterEnabled || config_.testMode; }
    void Derive();
    void StartState(RunState& s) const;
    // The events of the next slice up to endUnits at most; returns how many are due,
    // from the start of s.work.
    size_t MakeSlice(RunState& s, uint64_t endUnits) const;
    // Their records into `out`, which has room for s.pipe.Bound(due, endUnits); the
    // slice is done. Returns how many records.
    // As MakeSlice, with the events made ahead on the sources' own thread.
    size_t MakeSliceAhead(RunState& s, uint64_t endUnits);
    // Drops what was made ahead and brings s.sources and s.work to s.doneUnits.
    void StopAhead(RunState& s);
    size_t WriteSlice(RunState& s, size_t due, uint64_t endUnits, uint32_t* out) const;
    void RunUntil(RunState& s, uint64_t endUnits, std::vector<uint32_t>& out) const;
    uint64_t Units(double ps) const;
    void BuildBlockLocked();
    FilterCounts WithSyncCount(FilterCounts counts, double countedNs) const;
    double ExpectedRecordsPerNs() const;

    mutable std::mutex mutex_;
    std::shared_ptr<TttrControl> control_;
    TttrGeneratorOptions options_;
    std::vector<MarkerPulse> scripted_;  // sorted by time
    int mode_ = 0;
    double baseResPs_ = 5;
    int channels_ = 2;
    bool channelOn_[2] = {true, true};
    int divider_ = 1;
    bool syncNeeded_ = false;
    PipelineConfig config_;
    TttrSettings settings_;
    SourcePlan plan_;
    double unitsPerPs_ = 0.2;
    uint64_t sliceUnits_ = 1;  // events are made and encoded this much time at a time
    RunState run_;
    std::vector<uint32_t> block_;
    bool blockBuilt_ = false;
    size_t blockPos_ = 0;
    FilterCounts blockCounts_;
    // The streamed run: records made and not yet handed out.
    RawBuffer<uint32_t> streamBuffer_;
    RawBuffer<uint64_t> merged_;  // scratch for merging a slice made ahead
    size_t streamPos_ = 0;
    SourceAhead ahead_;  // last: its thread ends first
};

}  // namespace sim
