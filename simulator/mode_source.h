#pragma once
// One event source for every mode: the histogramming source in histogramming mode, the
// time-tagged one in T2 and T3, chosen anew at every run's start by the mode the
// instrument was initialised in. For instruments that serve a whole program (the demo,
// the emulated USB instrument), which switches modes between its dialogs.
//
//   auto control = sim::InstallTttr(inst);
//   parts.engine->SetSource(std::make_shared<sim::ModeSource>(
//       std::make_shared<sim::HistoGenerator>(), std::make_shared<sim::TttrGenerator>(control)));

#include <memory>
#include <mutex>

#include "measurement_engine.h"

namespace sim {

class ModeSource : public EventSource {
  public:
    ModeSource(std::shared_ptr<EventSource> histogramming, std::shared_ptr<EventSource> timeTagged);

    void BeginRun(const RunContext& run) override;
    void Generate(double durationNs, std::vector<uint32_t>& out) override;
    size_t Fill(uint32_t* out, size_t maxRecords) override;
    SignalRates Rates() const override;
    size_t Stream(double untilNs, uint32_t* out, size_t maxRecords) override;
    void SkipTo(double ns) override;
    double StreamedNs() const override;
    double RecordsPerNs() const override;

  private:
    std::shared_ptr<EventSource> Current() const;

    mutable std::mutex mutex_;
    std::shared_ptr<EventSource> histogramming_, timeTagged_;
    bool timeTaggedMode_ = false;
};

}  // namespace sim
