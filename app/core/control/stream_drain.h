#pragma once
// The end of a read-out once the counting time is over. The instrument reports the
// time as over while records of its last moments can still be on their way: in its
// FIFO and in the back-end's queued transfers. The read-out goes on until no record
// has arrived for kStreamQuietMs. The quiet time is counted on a clock, not in empty
// reads: an empty read lasts as long as the back-end waits for data (300 ms on
// libusb, 50 ms on the Windows back-end), so a count of reads would wait fifteen
// seconds on one and end too soon on the other.

#include <cstdint>
#include <functional>

// Half a second without data: on every back-end longer than any gap between the
// transfers of a stream that is still flowing.
constexpr int64_t kStreamQuietMs = 500;

// Milliseconds of a monotonic clock.
using MillisecondClock = std::function<int64_t()>;
// The system's steady clock in milliseconds.
int64_t SteadyClockMs();

class StreamDrain {
  public:
    // Starts counting at construction: the first read begins now.
    explicit StreamDrain(MillisecondClock clock = nullptr);

    // Told after every read: how many records it brought and whether the counting time
    // was over (only asked after an empty read; false otherwise). True once the
    // counting time is over and the reads since the last record have stayed empty for
    // the quiet time, counted from the start of the first of them.
    bool Ended(int records, bool timeOver);

  private:
    MillisecondClock m_clock;
    int64_t m_lastReadEnd = 0;
    int64_t m_quietSince = -1;  // start of the first empty read after the time, or -1
};
