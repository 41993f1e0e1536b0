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
// time (sources into time-sorted lanes, merged into the record path), fast enough for
// the instrument's top rate on one core. At full speed (Fill) records are copied from
// one precomputed block per run, a whole number of overflow periods long, so that the
// block repeated is still a valid, ever-growing stream.

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "fast_random.h"
#include "measurement_engine.h"
#include "tttr_control.h"
#include "tttr_pipeline.h"

namespace sim {

struct MarkerPulse {
    int line = 0;       // marker input 0..3 (marker 1..4)
    double timeNs = 0;  // rising edge, counting time since the run began
};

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
    // Pulses wait in lanes, each sorted by time: the sync, each input, the markers.
    enum Lane { kLaneSync, kLanePhoton0, kLanePhoton1, kLaneMarker, kLanes };
    // How an input's photons follow the laser pulses: on every pulse, on each pulse by a
    // coin toss (likely photons), or after a geometric number of pulses (rare ones).
    enum class PhotonDraw { kEveryPulse, kCoin, kSkip, kPoisson };
    struct RunState {
        TttrPipeline pipe;
        // One random stream per source: what a source draws does not depend on how the
        // time is cut into slices.
        FastRandom photonRng[2];
        FastRandom markerRng;
        double nowPs = 0;        // timed: counting time generated so far
        uint64_t doneUnits = 0;  // every pulse before this time has passed the pipeline
        uint64_t records = 0;    // records written
        uint64_t nextSync = 0;   // number of the next (divided) sync
        uint64_t nextPhotonPulse[2] = {0, 0};
        double nextPoissonPs[2] = {0, 0};  // photons without a sync
        double nextMarkerPs[4] = {0, 0, 0, 0};
        size_t scriptedPos = 0;
        uint64_t lastMarkerT[4] = {0, 0, 0, 0};
        bool markerSeen[4] = {false, false, false, false};
        std::vector<Pulse> lane[kLanes];
        std::vector<Pulse> merged;  // a slice's pulses in time order
    };

    bool Active() const { return mode_ == 2 || mode_ == 3; }
    void Derive();
    void StartState(RunState& s) const;
    uint64_t FirstPhotonPulse(FastRandom& rng, int c, uint64_t from) const;
    void RunUntil(RunState& s, uint64_t endUnits, std::vector<uint32_t>& out) const;
    void RunSlice(RunState& s, uint64_t endUnits, std::vector<uint32_t>& out) const;
    void ProduceOrigins(RunState& s, uint64_t endUnits) const;
    void ProducePhotons(RunState& s, int c, double endPs) const;
    void ProduceMarkers(RunState& s, double endPs) const;
    void Merge(RunState& s, uint64_t endUnits, std::vector<uint32_t>& out) const;
    void AddMarker(RunState& s, int line, double risePs) const;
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
    // Derived from the options and the run.
    double periodPs_ = 0;  // laser pulse period; 0: no sync
    PhotonDraw draw_[2] = {PhotonDraw::kPoisson, PhotonDraw::kPoisson};
    double photonP_[2] = {0, 0};
    double skipScale_[2] = {0, 0};    // kSkip: pulses per unit exponential
    uint64_t coinBelow_[2] = {0, 0};  // kCoin: a draw below this is a photon
    double unitsPerPs_ = 0.2;
    uint64_t sliceUnits_ = 1;  // pulses are made and merged this much time at a time
    RunState run_;
    std::vector<uint32_t> block_;
    bool blockBuilt_ = false;
    size_t blockPos_ = 0;
    FilterCounts blockCounts_;
    // The streamed run: records made and not yet handed out.
    std::vector<uint32_t> streamBuffer_;
    size_t streamPos_ = 0;
};

}  // namespace sim
