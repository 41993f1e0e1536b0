#include "stream_drain.h"

#include <chrono>

int64_t SteadyClockMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

StreamDrain::StreamDrain(MillisecondClock clock)
    : m_clock(clock ? std::move(clock) : MillisecondClock(SteadyClockMs)),
      m_lastReadEnd(m_clock()) {}

bool StreamDrain::Ended(int records, bool timeOver) {
    const int64_t now = m_clock();
    // The read just told about began when the one before it ended (the loops do
    // nothing else in between that could hold records back).
    const int64_t readStart = m_lastReadEnd;
    m_lastReadEnd = now;
    if (records > 0 || !timeOver) {
        m_quietSince = -1;
        return false;
    }
    if (m_quietSince < 0) m_quietSince = readStart;
    return now - m_quietSince >= kStreamQuietMs;
}
