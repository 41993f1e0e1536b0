/*
 * Keeps a byte credit that Refill grows by the elapsed time times the rate. The credit is capped
 * at burst_ while idle and at backlog_ while busy. Allowance hands out whole 4-byte records from
 * the credit, Consume subtracts what was sent, and WaitFor says how long until enough has built
 * up. Busy and Idle refill before they switch state, so time already passed is credited under the
 * old cap. The first Refill only starts the clock, with zero credit.
 */
#include "link_pacer.h"

#include <algorithm>
#include <cmath>

namespace sim {

// The burst is at least one record (4 bytes), and the backlog is never below the burst.
LinkPacer::LinkPacer(double bytesPerSecond, size_t burstBytes, size_t backlogBytes)
    : rate_(bytesPerSecond),
      burst_(static_cast<double>(std::max<size_t>(burstBytes, 4))),
      backlog_(std::max(burst_, static_cast<double>(backlogBytes))),
      credit_(0) {}

void LinkPacer::Refill(Clock::time_point now) {
    if (!started_) {
        started_ = true;
        last_ = now;
        credit_ = 0;
        return;
    }
    if (now <= last_) return;
    const double seconds = std::chrono::duration<double>(now - last_).count();
    // Idle time adds no more than the burst; what the link earned while busy stays.
    const double cap = busy_ ? backlog_ : std::max(burst_, credit_);
    credit_ = std::min(cap, credit_ + seconds * rate_);
    last_ = now;
}

void LinkPacer::Idle(Clock::time_point now) {
    if (Unlimited()) return;
    Refill(now);
    busy_ = false;
}

void LinkPacer::Busy(Clock::time_point now) {
    if (Unlimited() || busy_) return;
    Refill(now);
    busy_ = true;
}

size_t LinkPacer::Allowance(Clock::time_point now, size_t want) {
    want &= ~static_cast<size_t>(3);
    if (Unlimited()) return want;
    Refill(now);
    busy_ = true;
    const double whole = std::floor(std::max(0.0, credit_));
    const size_t allowed = static_cast<size_t>(whole) & ~static_cast<size_t>(3);
    return std::min(want, allowed);
}

void LinkPacer::Consume(size_t bytes) {
    if (!Unlimited()) credit_ -= static_cast<double>(bytes);
}

LinkPacer::Clock::duration LinkPacer::WaitFor(Clock::time_point now, size_t bytes) {
    if (Unlimited()) return Clock::duration::zero();
    Refill(now);
    const double need =
        std::min(burst_, static_cast<double>((bytes + 3) & ~static_cast<size_t>(3)));
    const double missing = need - credit_;
    if (missing <= 0) return Clock::duration::zero();
    // Example: at 4e7 bytes per second, 2000 missing bytes give a wait of 50 µs.
    const auto wait = std::chrono::duration<double>(missing / rate_);
    // at least one tick, so that a caller that sleeps this long always gains credit
    return std::max<Clock::duration>(std::chrono::duration_cast<Clock::duration>(wait),
                                     std::chrono::microseconds(1));
}

}  // namespace sim
