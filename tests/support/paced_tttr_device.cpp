/*
 * Delivers records from a repeating cycle to the measuring thread at the pace StreamPace sets.
 * StartMeas starts the clock, and Due turns elapsed time into the records owed, or the whole total
 * when unpaced. ReadFiFo waits until enough are owed, copies at most one block from the cycle with
 * wrap-around and adds to the delivered count. Over and CTCStatus report the end from that same
 * time or count.
 */
#include "paced_tttr_device.h"

#include <algorithm>
#include <cstring>
#include <thread>

#include "tttr_ring.h"

namespace {

constexpr uint64_t kMinRead = 16384;  // 64 KiB of records
constexpr int kHeldBackBlocks = 64;
constexpr double kTopRate = 85e6;  // records per second of the instrument
#ifdef _WIN32
// Windows sleeps whole milliseconds: a shorter pause would be a busy loop.
constexpr std::chrono::milliseconds kPause{1};
#else
constexpr std::chrono::microseconds kPause{50};
#endif

}  // namespace

PacedTTTRDevice::PacedTTTRDevice(const std::vector<uint32_t>& cycle, StreamPace pace)
    : m_cycle(cycle), m_pace(pace) {}

int PacedTTTRDevice::GetNumOfInputChannels(int* n) {
    *n = 2;
    return 0;
}

int PacedTTTRDevice::StartMeas(int) {
    m_start = Clock::now();
    return 0;
}

int PacedTTTRDevice::GetFlags(int* flags) {
    *flags = 0;
    return 0;
}

double PacedTTTRDevice::Elapsed() const {
    return std::chrono::duration<double>(Clock::now() - m_start).count();
}

uint64_t PacedTTTRDevice::Due() const {
    if (m_pace.rate <= 0) return m_pace.total;
    // Capped at the stream's seconds, so nothing more falls due after the end; e.g. rate 1e6 over
    // 2 s owes at most 2,000,000 records.
    return static_cast<uint64_t>(m_pace.rate * std::min(Elapsed(), m_pace.seconds));
}

bool PacedTTTRDevice::Over() const {
    return m_pace.rate > 0 ? Elapsed() >= m_pace.seconds : m_delivered >= m_pace.total;
}

int PacedTTTRDevice::ReadFiFo(unsigned int* buffer, int* nactual) {
    uint64_t n = 0;
    for (;;) {
        const uint64_t due = Due();
        n = due > m_delivered ? due - m_delivered : 0;
        const bool last = m_pace.rate <= 0 || Elapsed() >= m_pace.seconds;
        const bool held =
            m_pace.holdBack && ProcessTTTRRing().WaitingBlocks() >= kHeldBackBlocks;
        // A read leaves once the ring is below the hold-back limit and either kMinRead records are
        // owed or the stream has ended. At the end it may return fewer, or none.
        if (!held && (n >= kMinRead || last)) break;
        std::this_thread::sleep_for(kPause);
    }
    n = std::min<uint64_t>(n, kTTTRBlockRecords);
    for (uint64_t done = 0; done < n;) {
        const size_t at = static_cast<size_t>(m_position % m_cycle.size());
        // The piece stops at the cycle's end, so a read that crosses it is copied in several
        // parts, going on from record 0.
        const size_t piece = static_cast<size_t>(std::min<uint64_t>(n - done, m_cycle.size() - at));
        std::memcpy(buffer + done, m_cycle.data() + at, piece * sizeof(uint32_t));
        done += piece;
        m_position += piece;
    }
    m_delivered += n;
    *nactual = static_cast<int>(n);
    return 0;
}

int PacedTTTRDevice::CTCStatus(int* over) {
    *over = Over() ? 1 : 0;
    return 0;
}

int PacedTTTRDevice::GetAllCountRates(int* sync, int* rates) {
    *sync = 0;
    const double rate = m_pace.rate > 0 ? m_pace.rate : kTopRate;
    rates[0] = rates[1] = static_cast<int>(rate / 2);
    return 0;
}

int PacedTTTRDevice::GetElapsedMeasTime(double* elapsed) {
    *elapsed = Elapsed() * 1000;
    return 0;
}
