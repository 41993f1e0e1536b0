/*
 * A maker thread runs Loop, producing slices from sources_ and from_ into ready_, and Take pops
 * them on the caller's thread. Taken slices come back through Recycle into spare_, so their event
 * buffers are reused. One condition variable, changed_, serves both directions: makerWaits_ and
 * takerWaits_ let each side notify only when the other is asleep. Stop joins the thread and moves
 * ready slices to spare, and Start always stops first.
 */
#include "source_ahead.h"

#include <algorithm>

#include "event_key.h"

namespace sim {

void SourceAhead::Start(const TttrSources& sources, uint64_t from, uint64_t sliceUnits) {
    Stop();
    sources_ = sources;
    from_ = from;
    // A zero slice width is raised to 1, so every slice moves from_ forward unless kLastTime is
    // reached.
    sliceUnits_ = std::max<uint64_t>(sliceUnits, 1);
    thread_ = std::thread([this] { Loop(); });
}

void SourceAhead::Loop() {
    for (;;) {
        std::unique_ptr<Slice> slice;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            // The rest has hysteresis: the maker stops at 16 ready slices and resumes only once 8
            // or fewer remain.
            if (!stop_ && ready_.size() >= kSlicesAhead) {
                makerWaits_ = true;
                changed_.wait(lock, [this] { return stop_ || ready_.size() <= kSlicesAhead / 2; });
                makerWaits_ = false;
            }
            if (stop_) return;
            if (!spare_.empty()) {
                slice = std::move(spare_.front());
                spare_.pop_front();
            }
        }
        if (!slice) slice = std::make_unique<Slice>();
        // The sources are copied before Produce advances them, so `before` is their state at
        // `from`.
        slice->before = sources_;
        slice->from = from_;
        // With from_ 100 and sliceUnits_ 50, to is 150, capped at kLastTime and never below from_.
        slice->to = std::max(from_, std::min(from_ + sliceUnits_, event_key::kLastTime));
        // Clear keeps a recycled buffer's capacity, so later slices do not reallocate.
        slice->events.Clear();
        sources_.Produce(slice->from, slice->to, slice->events);
        from_ = slice->to;
        bool wake = false;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            ready_.push_back(std::move(slice));
            wake = takerWaits_;
        }
        if (wake) changed_.notify_all();
    }
}

std::unique_ptr<SourceAhead::Slice> SourceAhead::Take() {
    std::unique_lock<std::mutex> lock(mutex_);
    if (ready_.empty()) {
        takerWaits_ = true;
        changed_.wait(lock, [this] { return !ready_.empty(); });
        takerWaits_ = false;
    }
    std::unique_ptr<Slice> slice = std::move(ready_.front());
    ready_.pop_front();
    // The maker is woken only if it sleeps and the backlog has fallen to the resume threshold.
    const bool wake = makerWaits_ && ready_.size() <= kSlicesAhead / 2;
    lock.unlock();
    if (wake) changed_.notify_all();
    return slice;
}

void SourceAhead::Recycle(std::unique_ptr<Slice> slice) {
    std::lock_guard<std::mutex> lock(mutex_);
    spare_.push_back(std::move(slice));
}

void SourceAhead::Stop() {
    if (!thread_.joinable()) return;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stop_ = true;
    }
    changed_.notify_all();
    thread_.join();
    std::lock_guard<std::mutex> lock(mutex_);
    // stop_ is reset after the join so a later Start can run. Ready slices become spares for
    // reuse, and their events are dropped.
    stop_ = false;
    for (auto& slice : ready_) spare_.push_back(std::move(slice));
    ready_.clear();
}

}  // namespace sim
