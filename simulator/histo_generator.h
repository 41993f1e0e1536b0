#pragma once
// Event records of the histogramming mode: sync pulses at a chosen rate, photons on
// each input channel with one or two exponential decays after a delay plus a flat
// background, binned by the instrument's binning and offset (bin = (time in base units
// - offset) >> binning; times outside 0 .. 524,287 bins are not recorded), and records
// the library must skip (bit 31, or bit 30 alone) mixed in. Record layout: bit 29 the
// channel, bits 10-28 the bin, bits 0-9 filler.
//
//   auto gen = std::make_shared<sim::HistoGenerator>(options);
//   parts.engine->SetSource(gen);
//   gen->ExpectedFraction(channel, bin)   // probability of a recorded photon in a bin

#include <cstdint>
#include <mutex>
#include <random>
#include <vector>

#include "measurement_engine.h"

namespace sim {

struct DecayShape {
    double delayPs = 2000;     // where the decay begins after the sync pulse
    double tau1Ps = 1500;      // first decay time
    double tau2Ps = 0;         // second decay time (0: one decay)
    double fraction1 = 1.0;    // share of the first decay among decaying photons
    double background = 0.02;  // share of photons spread evenly over the sync period
};

struct HistoGeneratorOptions {
    double syncHz = 20e6;
    double channelHz[2] = {200e3, 100e3};
    DecayShape shape[2];
    double skipFraction = 0.0;  // records with bit 31 or bit 30 among the photon records
    uint64_t seed = 770;
    size_t blockRecords = 1u << 20;  // the precomputed block for full speed
};

class HistoGenerator : public EventSource {
  public:
    explicit HistoGenerator(const HistoGeneratorOptions& options = {});

    void SetOptions(const HistoGeneratorOptions& options);
    HistoGeneratorOptions Options() const;

    void BeginRun(const RunContext& run) override;
    void Generate(double durationNs, std::vector<uint32_t>& out) override;
    size_t Fill(uint32_t* out, size_t maxRecords) override;
    SignalRates Rates() const override;
    // Streamed: photons come at the channel rates exactly (channel c's n-th at n / rate),
    // so that a run of counting time T holds floor(rate x T) photons of each channel.
    size_t Stream(double untilNs, uint32_t* out, size_t maxRecords) override;
    void SkipTo(double ns) override;
    double StreamedNs() const override;
    double RecordsPerNs() const override;

    // Probability that a photon of `channel` lands in `bin` under the binning and offset
    // of the current run (background and decays, folded over the sync period).
    double ExpectedFraction(int channel, int bin) const;
    // Photon records generated so far (skipped records not counted).
    uint64_t PhotonRecords() const;
    // Photon records of the current run (skipped records not counted).
    uint64_t RunPhotonRecords() const;

  private:
    double SampleTimePs(int channel);
    bool Encode(int channel, double timePs, uint32_t* record);
    void AppendPhotons(int channel, uint64_t count, std::vector<uint32_t>& out);
    void BuildBlock();
    double ChannelHz(int channel) const;
    double NextStreamNs(int channel) const;
    uint64_t Due(int channel, double ns) const;

    mutable std::mutex mutex_;
    HistoGeneratorOptions options_;
    RunContext run_;
    std::mt19937_64 rng_;
    std::vector<uint32_t> block_;
    size_t blockPos_ = 0;
    uint64_t photons_ = 0;
    uint64_t runPhotons_ = 0;
    uint64_t streamed_[2] = {0, 0};  // streamed photons of each channel in this run
    double streamNs_ = 0;
};

}  // namespace sim
