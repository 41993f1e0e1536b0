#pragma once
// An event source that delivers records given by a test, exactly and in order: for
// streams whose every bit a test knows (overflow records with count 0, markers, special
// records, any layout at all).
//
//   auto stream = std::make_shared<sim::ScriptedStream>(records);
//   stream->SetRate(2e6);      // timed: records per second of counting time
//   stream->SetLoop(true);     // repeat the records without end
//   parts.engine->SetSource(stream);
//
// Timed (Generate) the records come out at the set rate (all at once when it is 0);
// at full speed (Fill) as fast as asked for. A run's start begins the script anew.

#include <cstdint>
#include <mutex>
#include <vector>

#include "measurement_engine.h"

namespace sim {

class ScriptedStream : public EventSource {
  public:
    explicit ScriptedStream(std::vector<uint32_t> records = {});

    void SetRecords(std::vector<uint32_t> records);
    void SetRate(double recordsPerSecond);
    void SetLoop(bool loop);
    void SetSignalRates(const SignalRates& rates);
    // Records delivered since the run began.
    uint64_t Delivered() const;

    void BeginRun(const RunContext& run) override;
    void Generate(double durationNs, std::vector<uint32_t>& out) override;
    size_t Fill(uint32_t* out, size_t maxRecords) override;
    SignalRates Rates() const override;

  private:
    size_t TakeLocked(size_t wanted, uint32_t* out);

    mutable std::mutex mutex_;
    std::vector<uint32_t> records_;
    double rate_ = 0;
    bool loop_ = false;
    SignalRates rates_;
    uint64_t delivered_ = 0;
    double credit_ = 0;  // fractional records owed at the set rate
};

}  // namespace sim
