#pragma once
// Where the measurement engine's records come from. A source serves three ways:
//   * timed (Generate): the records of the next span of counting time, for tests that
//     step time by hand;
//   * full speed (Fill): as many records as asked, from a precomputed block;
//   * streamed (Stream): the run's one stream, read in bounded pieces as the host takes
//     it, each piece ending at a given counting time. The emulated instrument on the
//     host's clock serves this way: records are made up to the present (when they are
//     read, or ahead of the reader: stream_ahead.h), outside every lock a register
//     access or a USB submission waits on, and a FIFO overflow skips
//     the records that did not fit (SkipTo).
// The streamed defaults build on Generate in short steps; the generators override them.

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

#include "input_settings.h"

namespace sim {

// Pulse rates of the signals at the inputs, per second.
struct SignalRates {
    double syncHz = 0;
    double channelHz[2] = {0, 0};
};

// What a source learns when a measurement starts (after the FIFO reset).
struct RunContext {
    int modeCode = 5;  // from the initialisation command: 5 histogramming, 2 T2, 3 T3
    double baseResolutionPs = 5;
    int channels = 2;
    SettingsState settings;  // every input setting as the instrument holds it
};

class EventSource {
  public:
    virtual ~EventSource() = default;
    // A new run: overriding sources call StartStream() (or keep their own stream state).
    virtual void BeginRun(const RunContext& /*run*/) { StartStream(); }
    // Appends the records of the next `durationNs` of counting time.
    virtual void Generate(double durationNs, std::vector<uint32_t>& out) = 0;
    // Full speed: writes up to `maxRecords` records at once; returns how many.
    virtual size_t Fill(uint32_t* out, size_t maxRecords) = 0;
    virtual SignalRates Rates() const = 0;

    // --- streamed ----------------------------------------------------------------------
    // The next records of the run's stream that lie before `untilNs` of counting time,
    // at most `maxRecords`; returns how many were written.
    virtual size_t Stream(double untilNs, uint32_t* out, size_t maxRecords);
    // Drops the rest of the stream before `ns` (records the FIFO had no room for).
    virtual void SkipTo(double ns);
    // The counting time the stream has been made up to.
    virtual double StreamedNs() const;
    // Records per nanosecond of counting time, as the stream has them (an estimate).
    virtual double RecordsPerNs() const;

  protected:
    void StartStream();

  private:
    static constexpr double kStepNs = 100000;  // the default makes 0.1 ms at a time
    mutable std::mutex streamMutex_;
    std::vector<uint32_t> streamBuffer_;
    size_t streamPos_ = 0;
    double streamNs_ = 0;
    uint64_t streamRecords_ = 0;
};

}  // namespace sim
