#pragma once
// A streamed source made on a thread of its own: the records of the run's stream are
// made into a ring of blocks while the reader (the USB streaming thread) hands earlier
// ones over, so that making records and delivering them run side by side on two cores.
//
// The stream is the inner source's, record for record: blocks end at counting times the
// limit allowed when they were made (the present, as the measurement engine has it), so
// nothing is made before its time, and a run ending at T is made exactly up to T. Making
// starts with the run's first read (a run nobody reads costs nothing) and stops while
// the ring is full.
//
//   auto ahead = std::make_shared<sim::StreamAhead>(source);
//   ahead->SetLimit([engine] { return engine->StreamLimitNs(); });
//   engine->SetSource(ahead);
//
// Locking: blocks are made without the ring's lock, under a lock of their own that a
// run's start and a skip take, so these wait for one block at most (a bounded piece of
// counting time), never for a whole span. The maker is the emulated instrument's
// narrowest part, so it never waits for the reader: the reader copies whole blocks
// outside the ring's lock, is woken once its read can end rather than at every block,
// and learns the source's rate without asking the source while a block is made.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "event_source.h"
#include "raw_buffer.h"

namespace sim {

class StreamAhead : public EventSource {
  public:
    explicit StreamAhead(std::shared_ptr<EventSource> inner);
    ~StreamAhead() override;
    StreamAhead(const StreamAhead&) = delete;
    StreamAhead& operator=(const StreamAhead&) = delete;

    // Ends the making (for good): what was made can still be read. Owners call it before
    // they let go of what the limit reads.
    void Stop();

    // How far the stream may be made now (counting time in ns). Without a limit, the
    // stream is made up to the latest time a reader asked for.
    void SetLimit(std::function<double()> limit);

    void BeginRun(const RunContext& run) override;
    void Generate(double durationNs, std::vector<uint32_t>& out) override;
    size_t Fill(uint32_t* out, size_t maxRecords) override;
    SignalRates Rates() const override;
    size_t Stream(double untilNs, uint32_t* out, size_t maxRecords) override;
    void SkipTo(double ns) override;
    double StreamedNs() const override;
    double RecordsPerNs() const override;

    // Records made and not yet read (for tests).
    size_t ReadyRecords() const;

  private:
    struct Block {
        RawBuffer<uint32_t> records;  // kBlockRecords (not cleared)
        size_t used = 0;              // how many of them were made
        size_t taken = 0;             // how many the reader has taken
        double startNs = 0;           // the stream was made up to here when it began
    };

    // What the waiting reader needs before its read can end.
    struct Waiting {
        int readers = 0;
        size_t records = 0;
        double untilNs = 0;
    };

    size_t TakeReady(std::unique_lock<std::mutex>& lock, uint32_t* out, size_t maxRecords);
    bool ReaderCanEndLocked() const;
    void NoteRate();
    void MakeLoop();
    // One block of the stream from madeNs_ to `target` at most; false when the run
    // changed meanwhile.
    bool MakeBlock(uint64_t epoch, double target);
    Block TakeFreeLocked();
    void RecycleLocked(Block&& block);
    double SpanNs() const;

    const std::shared_ptr<EventSource> inner_;
    std::function<double()> limit_;

    // Held while a block is made from inner_, and by whatever changes inner_'s stream.
    std::mutex making_;

    mutable std::mutex mutex_;
    std::condition_variable wakeMaker_;
    std::condition_variable wakeReader_;
    std::deque<Block> ready_;
    std::vector<Block> free_;
    size_t readyRecords_ = 0;
    uint64_t epoch_ = 0;  // changed (under both locks) by a run's start and a skip
    bool armed_ = false;  // the run has been read: make ahead
    bool stopping_ = false;
    double madeNs_ = 0;   // the stream is made up to here
    double askedNs_ = 0;  // the latest time a reader asked for
    Waiting waiting_;
    std::atomic<double> rate_{-1};  // the inner source's RecordsPerNs; -1: not asked yet
    std::thread maker_;
};

}  // namespace sim
