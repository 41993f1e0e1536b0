#include "stream_ahead.h"

#ifdef __linux__
#include <pthread.h>
#endif

#include <algorithm>
#include <chrono>
#include <cstring>

namespace sim {

namespace {

using Clock = std::chrono::steady_clock;

constexpr size_t kBlockRecords = 64 * 1024;       // one block: 256 KiB, a few hundred µs
constexpr size_t kMaxReadyRecords = 4096 * 1024;  // the ring: 16 MiB made ahead at most
constexpr size_t kFreeBlocks = 16;                // kept for reuse
constexpr double kMinSpanNs = 1e3;
constexpr double kMaxSpanNs = 10e6;
// While the stream is made up to the present: how often the limit is asked again, from
// often (records come) to seldom (the run is over, or nothing comes).
constexpr auto kMinPoll = std::chrono::microseconds(50);
constexpr auto kFirstPoll = std::chrono::microseconds(200);
constexpr auto kLastPoll = std::chrono::milliseconds(20);
// A read waits this long at most for the records up to its time.
constexpr auto kReadWait = std::chrono::seconds(2);

}  // namespace

StreamAhead::StreamAhead(std::shared_ptr<EventSource> inner) : inner_(std::move(inner)) {
    maker_ = std::thread([this] { MakeLoop(); });
}

StreamAhead::~StreamAhead() {
    Stop();
}

void StreamAhead::Stop() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    wakeMaker_.notify_all();
    wakeReader_.notify_all();
    if (maker_.joinable() && maker_.get_id() != std::this_thread::get_id()) maker_.join();
}

void StreamAhead::SetLimit(std::function<double()> limit) {
    std::lock_guard<std::mutex> lock(mutex_);
    limit_ = std::move(limit);
}

void StreamAhead::BeginRun(const RunContext& run) {
    std::lock_guard<std::mutex> making(making_);
    inner_->BeginRun(run);
    NoteRate();
    std::lock_guard<std::mutex> lock(mutex_);
    ++epoch_;
    while (!ready_.empty()) {
        RecycleLocked(std::move(ready_.front()));
        ready_.pop_front();
    }
    readyRecords_ = 0;
    armed_ = false;
    madeNs_ = askedNs_ = 0;
    wakeReader_.notify_all();
}

void StreamAhead::Generate(double durationNs, std::vector<uint32_t>& out) {
    std::lock_guard<std::mutex> making(making_);
    inner_->Generate(durationNs, out);
    NoteRate();
}

size_t StreamAhead::Fill(uint32_t* out, size_t maxRecords) {
    std::lock_guard<std::mutex> making(making_);
    const size_t n = inner_->Fill(out, maxRecords);
    NoteRate();
    return n;
}

SignalRates StreamAhead::Rates() const {
    return inner_->Rates();
}

// The inner source's rate as it was when it last changed: asking the source itself
// would wait for the block it is making (the reader asks after every read), and the
// maker would pay for waking it.
double StreamAhead::RecordsPerNs() const {
    const double rate = rate_.load(std::memory_order_relaxed);
    return rate >= 0 ? rate : inner_->RecordsPerNs();
}

// Under making_, after the inner stream has changed.
void StreamAhead::NoteRate() {
    rate_.store(inner_->RecordsPerNs(), std::memory_order_relaxed);
}

double StreamAhead::StreamedNs() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return ready_.empty() ? madeNs_ : ready_.front().startNs;
}

size_t StreamAhead::ReadyRecords() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return readyRecords_;
}

// The records made, in order; waits for the maker while the stream up to `untilNs` is
// not made yet and there is room. Whole blocks are copied outside the lock, so that the
// maker never waits for a copy; the reader is woken once its read can end, not at every
// block (a wake-up costs the maker more than a block's hand-off).
size_t StreamAhead::Stream(double untilNs, uint32_t* out, size_t maxRecords) {
    std::unique_lock<std::mutex> lock(mutex_);
    askedNs_ = std::max(askedNs_, untilNs);
    armed_ = true;
    wakeMaker_.notify_all();
    const uint64_t epoch = epoch_;
    const auto deadline = Clock::now() + kReadWait;
    size_t done = 0;
    for (;;) {
        done += TakeReady(lock, out + done, maxRecords - done);
        if (done == maxRecords || madeNs_ >= untilNs || epoch != epoch_ || stopping_) break;
        // Readers at once (not the engine's way): every block wakes them, as each needs.
        const bool alone = waiting_.readers++ == 0;
        waiting_.records = alone ? maxRecords - done : 0;
        waiting_.untilNs = alone ? untilNs : 0;
        const bool late = wakeReader_.wait_until(lock, deadline) == std::cv_status::timeout;
        if (--waiting_.readers == 0) waiting_ = Waiting{};
        if (late) break;
    }
    lock.unlock();
    wakeMaker_.notify_all();  // room in the ring again
    return done;
}

// Moves up to `maxRecords` of the ready records to `out`: the blocks read whole leave the
// ring and are copied without the lock (the maker only appends meanwhile, and a run's
// start or a skip finds them gone); a block read in part is copied under it.
size_t StreamAhead::TakeReady(std::unique_lock<std::mutex>& lock, uint32_t* out,
                              size_t maxRecords) {
    std::vector<Block> whole;
    size_t done = 0;
    while (done < maxRecords && !ready_.empty()) {
        Block& b = ready_.front();
        const size_t left = b.used - b.taken;
        const size_t n = std::min(maxRecords - done, left);
        readyRecords_ -= n;
        if (n < left) {
            std::memcpy(out + done, b.records.Data() + b.taken, n * sizeof(uint32_t));
            b.taken += n;
        } else {
            whole.push_back(std::move(b));
            ready_.pop_front();
        }
        done += n;
    }
    if (whole.empty()) return done;
    lock.unlock();
    uint32_t* at = out;
    for (const Block& b : whole) {
        const size_t n = b.used - b.taken;
        std::memcpy(at, b.records.Data() + b.taken, n * sizeof(uint32_t));
        at += n;
    }
    lock.lock();
    for (Block& b : whole) RecycleLocked(std::move(b));
    whole.clear();
    return done;
}

// Records before `ns` are lost (a FIFO overflow): blocks made from before it go, and
// the inner stream skips when it is not past `ns` yet.
void StreamAhead::SkipTo(double ns) {
    std::lock_guard<std::mutex> making(making_);
    std::unique_lock<std::mutex> lock(mutex_);
    ++epoch_;
    while (!ready_.empty() && ready_.front().startNs < ns) {
        readyRecords_ -= ready_.front().used - ready_.front().taken;
        RecycleLocked(std::move(ready_.front()));
        ready_.pop_front();
    }
    const bool behind = madeNs_ < ns;
    if (behind) madeNs_ = ns;
    askedNs_ = std::max(askedNs_, ns);
    lock.unlock();
    if (behind) inner_->SkipTo(ns);
    NoteRate();
}

// True when a waiting reader's read can end: what it needs is made, the stream has come
// to the time it asked for, or the ring is full (the maker stops).
bool StreamAhead::ReaderCanEndLocked() const {
    return waiting_.readers > 0 &&
           (readyRecords_ >= waiting_.records || madeNs_ >= waiting_.untilNs ||
            readyRecords_ >= kMaxReadyRecords);
}

StreamAhead::Block StreamAhead::TakeFreeLocked() {
    Block b;
    if (!free_.empty()) {
        b = std::move(free_.back());
        free_.pop_back();
    } else {
        b.records.Resize(kBlockRecords);
    }
    b.used = b.taken = 0;
    return b;
}

void StreamAhead::RecycleLocked(Block&& block) {
    if (free_.size() < kFreeBlocks) free_.push_back(std::move(block));
}

double StreamAhead::SpanNs() const {
    const double perNs = inner_->RecordsPerNs();
    const double span = perNs > 0 ? static_cast<double>(kBlockRecords) / perNs : kMaxSpanNs;
    return std::min(std::max(span, kMinSpanNs), kMaxSpanNs);
}

// Makes blocks while the run is read and the ring has room: a block once a quarter of
// one has come into the present, or at once when a reader waits for records.
void StreamAhead::MakeLoop() {
#ifdef __linux__
    pthread_setname_np(pthread_self(), "ts770-make");  // its processor time is told apart
#endif
    std::unique_lock<std::mutex> lock(mutex_);
    double lastPresent = -1;
    std::chrono::nanoseconds idle = kFirstPoll;
    while (!stopping_) {
        if (!armed_ || readyRecords_ >= kMaxReadyRecords) {
            wakeMaker_.wait(lock);
            continue;
        }
        const uint64_t epoch = epoch_;
        const double from = madeNs_;
        const double asked = askedNs_;
        const std::function<double()> limit = limit_;
        lock.unlock();
        const double present = limit ? limit() : asked;
        const double span = SpanNs();
        const double target = std::min(present, from + span);
        const bool wanted = target > from && (target - from >= span / 4 || asked > from);
        const bool made = wanted && MakeBlock(epoch, target);
        lock.lock();
        if (made || epoch != epoch_ || stopping_) continue;
        // Sleep until a quarter block has come (counting time passes as the host's
        // time does), or longer and longer while the present stands still.
        std::chrono::nanoseconds wait = idle;
        if (present > lastPresent) {
            const double ns = std::max(from + span / 4 - present, 0.0);
            wait = std::chrono::nanoseconds(static_cast<int64_t>(ns));
            idle = kFirstPoll;
        } else {
            idle = std::min<std::chrono::nanoseconds>(idle * 2, kLastPoll);
        }
        lastPresent = present;
        wakeMaker_.wait_for(lock,
                            std::min<std::chrono::nanoseconds>(
                                std::max<std::chrono::nanoseconds>(wait, kMinPoll), kLastPoll));
    }
}

bool StreamAhead::MakeBlock(uint64_t epoch, double target) {
    Block b;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        b = TakeFreeLocked();
    }
    std::lock_guard<std::mutex> making(making_);
    // A run's start or a skip came between: what this block was for is gone.
    if (epoch != epoch_) {
        std::lock_guard<std::mutex> lock(mutex_);
        RecycleLocked(std::move(b));
        return false;
    }
    const double from = madeNs_;
    for (;;) {
        b.startNs = from;
        const size_t room = kBlockRecords - b.used;
        b.used += inner_->Stream(target, b.records.Data() + b.used, room);
        NoteRate();
        const bool whole = b.used < kBlockRecords;
        std::unique_lock<std::mutex> lock(mutex_);
        readyRecords_ += b.used;
        if (b.used > 0) {
            ready_.push_back(std::move(b));
        } else {
            RecycleLocked(std::move(b));
        }
        if (whole) madeNs_ = target;
        const bool wake = ReaderCanEndLocked();
        // The block is full before `target`: the rest goes into the next one.
        if (!whole) b = TakeFreeLocked();
        lock.unlock();
        if (wake) wakeReader_.notify_all();
        if (whole) return true;
    }
}

}  // namespace sim
