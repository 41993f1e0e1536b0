#pragma once
// Paces bulk delivery at the link's rate (a token bucket): the emulated bus hands the
// host no more bytes than a USB 3 or USB 2 link would carry in the same time. Time is
// passed in, so the arithmetic is testable without clocks.

#include <chrono>
#include <cstddef>

namespace sim {

class LinkPacer {
  public:
    using Clock = std::chrono::steady_clock;

    // bytesPerSecond 0: unlimited. burstBytes: the most credit that builds up while the
    // link idles (a device's buffer does not grow without bound either). backlogBytes:
    // the most that builds up while the link is busy; below the burst: the burst. Credit
    // earned while busy and not yet used outlasts an idle spell: a host that reaps a
    // burst of caught-up records has no transfer waiting for a moment, and that moment
    // must not cost it the link's work that the emulator still owes.
    LinkPacer(double bytesPerSecond, size_t burstBytes, size_t backlogBytes = 0);

    bool Unlimited() const { return rate_ <= 0; }

    // Whole 4-byte records that may go at `now`, at most `want`. The host is asking:
    // from `now` on the link is busy until Idle.
    size_t Allowance(Clock::time_point now, size_t want);
    // From `now` on the host asks for nothing or the device has nothing to send.
    void Idle(Clock::time_point now);
    // From `now` on the host has a transfer waiting (its submission): the link's time
    // counts from here, however late the streaming thread asks for its allowance.
    void Busy(Clock::time_point now);
    void Consume(size_t bytes);
    // How long until `bytes` (rounded up to whole records) may go; zero when they may now.
    Clock::duration WaitFor(Clock::time_point now, size_t bytes);

  private:
    void Refill(Clock::time_point now);

    double rate_;
    double burst_;
    double backlog_;
    double credit_;
    bool busy_ = false;
    Clock::time_point last_{};
    bool started_ = false;
};

}  // namespace sim
