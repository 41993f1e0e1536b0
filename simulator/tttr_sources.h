#pragma once
// The signals at the time-tagged instrument's inputs, as events (event_key words): the
// laser pulses at the sync input (recorded in T2 when the sync channel is on), photons
// on each input after a delay with an exponential decay, and marker pulses.
//
// With a sync every laser pulse carries a photon on input c with the probability
// channel rate / sync rate, both inputs independently: likely photons are tossed for on
// every pulse, rare ones come after a geometric number of pulses (a pulse with any
// photon, then which inputs). Without a sync the photons of both inputs are one Poisson
// stream whose events fall to each input by its share of the rate (made in time order:
// the delays and decays only shape the rate's rise at the run's start). With a sync the
// events are made in the order of their laser pulse, so they come out nearly sorted by
// time; a short insertion pass sorts them.
//
// Everything is drawn in one order whatever the time is cut into: a stream is the same
// made in one piece or in many.

#include <cstdint>
#include <vector>

#include "fast_random.h"
#include "raw_buffer.h"
#include "tttr_control.h"

namespace sim {

struct MarkerPulse {
    int line = 0;       // marker input 0..3 (marker 1..4)
    double timeNs = 0;  // rising edge, counting time since the run began
};

// What decides the events of a run.
struct SourcePlan {
    double baseResPs = 5;
    double syncHz = 0;        // laser pulses; 0: no sync
    int divider = 1;          // every divider-th pulse is a sync event
    bool syncEvents = false;  // the sync pulses are events (T2, recorded or filtered)
    bool inputOn[2] = {false, false};
    double channelHz[2] = {0, 0};
    double delayPs[2] = {0, 0};
    double tauPs[2] = {0, 0};
    double markerHz[4] = {0, 0, 0, 0};
    double markerWidthNs = 50;
    std::vector<MarkerPulse> markerPulses;  // sorted by time
    TttrSettings settings;                  // marker enables, edges and hold-off
    uint64_t seed = 770;
};

// Events per base-resolution unit the sources of a plan make at most.
double EventsPerUnit(const SourcePlan& plan);

class TttrSources {
  public:
    void Start(const SourcePlan& plan);
    // Adds the events whose origin lies in [doneUnits, endUnits) to `work` (whose events
    // are in time order) and leaves it in time order.
    void Produce(uint64_t doneUnits, uint64_t endUnits, RawBuffer<uint64_t>& work);
    // Every source starts afresh at `to` (the pulses are memoryless).
    void SkipTo(uint64_t to);

  private:
    enum class Draw { kNone, kCoin, kSkip, kPoisson };
    void ProducePulses(RawBuffer<uint64_t>& w, double endU);
    template <int kInputs, bool kSyncEvents>
    void CoinPulses(RawBuffer<uint64_t>& w, double endU);
    template <bool kSyncEvents>
    void SkipPulses(RawBuffer<uint64_t>& w, double endU);
    uint64_t PulsesEnd(uint64_t k, double endU) const;
    void SyncsBefore(RawBuffer<uint64_t>& w, double endU, uint64_t pulse);
    void PoissonPhotons(RawBuffer<uint64_t>& w, double endU);
    uint64_t PhotonKey(int c, double originU, double e) const;
    uint64_t NextPhotonPulse(uint64_t from);
    void DrawPoisson(double fromU);
    double RisenShare(unsigned c, double t) const;
    void ProduceMarkers(uint64_t doneUnits, double endPs, RawBuffer<uint64_t>& work);
    void AddMarker(uint64_t doneUnits, int line, double risePs, RawBuffer<uint64_t>& work);
    uint64_t Units(double ps) const;

    SourcePlan plan_;
    Draw draw_ = Draw::kNone;
    double periodU_ = 0;  // laser pulse period in base-resolution units
    double unitsPerPs_ = 0.2;
    double delayU_[2] = {0, 0};
    double tauU_[2] = {0, 0};
    ExponentialScale decay_[2];       // decays in units, by the ziggurat
    uint32_t coin_[2] = {0, 0};       // kCoin: a 24-bit draw below this is a photon
    double skipScale_ = 0;            // kSkip: pulses per unit exponential
    uint64_t only0_ = 0, only1_ = 0;  // kSkip: which inputs, by a 64-bit draw
    ExponentialScale poissonGap_;     // kPoisson: time between photons
    uint32_t poissonShare0_ = 0;      // kPoisson: a 24-bit draw below this is input 0
    double poissonRiseEndU_ = 0;      // kPoisson: the rate is full from here on
    // The state of the run.
    FastRandom photonRng_[2];
    FastRandom markerRng_;
    uint64_t nextPulse_ = 0;      // kCoin: next pulse; kSkip: next pulse with a photon
    uint64_t nextSyncPulse_ = 0;  // the pulse of the next sync event
    double nextPoissonU_ = 0;
    double nextMarkerPs_[4] = {0, 0, 0, 0};
    size_t scriptedPos_ = 0;
    uint64_t lastMarkerT_[4] = {0, 0, 0, 0};
    bool markerSeen_[4] = {false, false, false, false};
};

}  // namespace sim
