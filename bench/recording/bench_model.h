#pragma once
// What every recording benchmark starts from: a model set up for T2 recordings of a
// two-input instrument at 5 ps, and a sink that keeps nothing.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "histogram.h"
#include "record_sink.h"

namespace recbench {

constexpr double kInstrumentTopRate = 85e6;  // records per second
using Clock = std::chrono::steady_clock;
inline double Seconds(Clock::time_point since) {
    return std::chrono::duration<double>(Clock::now() - since).count();
}

std::unique_ptr<CHistogram> NewT2Model(int acquisitionMs);

class NullSink : public RecordSink {
  public:
    size_t Write(const uint32_t*, size_t count) override { return count; }
};

// Keeps nothing but the number of records.
class CountingSink : public RecordSink {
  public:
    size_t Write(const uint32_t*, size_t count) override {
        records += count;
        return count;
    }
    uint64_t records = 0;  // the writing thread's alone until the run ended
};

}  // namespace recbench
