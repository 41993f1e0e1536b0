#pragma once
// The events of a streamed run made ahead on a thread of their own: while the caller's
// thread puts one slice through the record path, the sources make the next few slices
// (at most kSlicesAhead; the making thread, once it has that many ready, rests until
// half of them are taken, so that the threads wake each other seldom). Each slice comes with the sources as they were before it, so
// that the caller can bring its own copy of the sources to any time within the slices
// it has taken (a skip, a timed run) and go on exactly as if it had made them itself.
//
//   ahead.Start(sources, fromUnits, sliceUnits);
//   auto slice = ahead.Take();   // waits for the next slice
//   ...                          // use slice->events
//   ahead.Recycle(std::move(slice));
//   ahead.Stop();                // whatever was made ahead is dropped

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "raw_buffer.h"
#include "tttr_sources.h"

namespace sim {

class SourceAhead {
  public:
    struct Slice {
        TttrSources before;          // the sources as they were at `from`
        uint64_t from = 0;           // the events' origins lie in [from, to)
        uint64_t to = 0;
        RawBuffer<uint64_t> events;  // in time order
    };

    SourceAhead() = default;
    SourceAhead(const SourceAhead&) = delete;
    SourceAhead& operator=(const SourceAhead&) = delete;
    ~SourceAhead() { Stop(); }

    // Makes slices of sliceUnits from `from` on, `sources` as they are there.
    void Start(const TttrSources& sources, uint64_t from, uint64_t sliceUnits);
    bool Running() const { return thread_.joinable(); }
    std::unique_ptr<Slice> Take();
    void Recycle(std::unique_ptr<Slice> slice);
    void Stop();

  private:
    static constexpr size_t kSlicesAhead = 16;
    void Loop();

    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::unique_ptr<Slice>> ready_;
    std::deque<std::unique_ptr<Slice>> spare_;
    bool stop_ = false;
    bool makerWaits_ = false;
    bool takerWaits_ = false;
    // The making thread's own, while it runs.
    TttrSources sources_;
    uint64_t from_ = 0;
    uint64_t sliceUnits_ = 1;
    std::thread thread_;
};

}  // namespace sim
