/*
 * RecordChecker hands filled read buffers from the reading thread to a checking thread and gives
 * them back once checked. The constructor builds the buffer pool and takes one out as the current
 * buffer. Submit queues the current buffer and takes a free one, blocking while none is free.
 * CheckLoop takes buffers from the queue in the order they were handed over, checks each one
 * without holding the lock, and returns it to the pool. Finish sets the end flag, wakes the thread
 * and joins it before it reads the mismatch count, so that count is never read while the thread is
 * still writing it.
 */
#include "record_checker.h"

#include <cstdio>
#include <cstdlib>

#include "ts770lib.h"

namespace {

// 128 MiB: at the top rate a third of a second of records waits for its check at most.
constexpr int kCheckBuffers = 32;

}  // namespace

// Without a replica there is a single buffer and no thread, and Submit returns at once, so every
// read reuses the same buffer.
RecordChecker::RecordChecker(sim::TttrGenerator* replica) : m_replica(replica) {
    const int count = replica != nullptr ? kCheckBuffers : 1;
    m_buffers.resize(static_cast<size_t>(count));
    for (auto& b : m_buffers) {
        b.resize(TTREADMAX);
        m_free.push_back(&b);
    }
    // The current buffer is taken out of the free list, so no buffer is ever both current and
    // free.
    m_current = m_free.back();
    m_free.pop_back();
    if (replica != nullptr) {
        m_expected.resize(TTREADMAX);
        m_thread = std::thread([this] { CheckLoop(); });
    }
}

RecordChecker::~RecordChecker() {
    Finish();
}

void RecordChecker::Submit(int records) {
    if (records <= 0 || m_replica == nullptr) return;
    std::unique_lock<std::mutex> lock(m_lock);
    // The buffer is queued before any wait, so the checking thread can free a buffer while the
    // reader waits.
    m_filled.push_back({m_current, static_cast<size_t>(records)});
    m_changed.notify_all();
    if (m_free.empty()) {
        ++m_waits;
        // The wait releases the lock until CheckLoop returns a buffer and notifies.
        m_changed.wait(lock, [this] { return !m_free.empty(); });
    }
    m_current = m_free.back();
    m_free.pop_back();
}

uint64_t RecordChecker::Finish() {
    // After the join the thread is no longer joinable, so a second call, such as the one from the
    // destructor, only returns the count.
    if (m_thread.joinable()) {
        {
            std::lock_guard<std::mutex> lock(m_lock);
            m_ending = true;
        }
        m_changed.notify_all();
        m_thread.join();
    }
    return m_mismatches;
}

void RecordChecker::CheckLoop() {
    std::unique_lock<std::mutex> lock(m_lock);
    for (;;) {
        m_changed.wait(lock, [this] { return m_ending || !m_filled.empty(); });
        // When ending is set but buffers are still queued, the loop keeps checking. Finish
        // therefore returns only after everything handed over has been compared.
        if (m_filled.empty()) return;  // ending, everything checked
        const Filled filled = m_filled.front();
        m_filled.pop_front();
        // The lock is dropped during Check so that Submit can queue further buffers meanwhile.
        lock.unlock();
        Check(filled.buffer->data(), filled.records);
        lock.lock();
        m_free.push_back(filled.buffer);
        m_changed.notify_all();
    }
}

void RecordChecker::Check(const unsigned* records, size_t count) {
    // If the replica makes fewer records than were read, every record past `made` counts as a
    // mismatch: for example, count 100 and made 90 give at least 10.
    const size_t made = m_replica->Stream(1e15, m_expected.data(), count);
    for (size_t i = 0; i < count; ++i) {
        if (i < made && records[i] == m_expected[i]) continue;
        // Prints only at the first mismatch of the run, with its overall index m_checked + i, and
        // shows up to six read/expected pairs from there.
        if (m_mismatches == 0 && std::getenv("TS770_CHECK_DEBUG") != nullptr) {
            std::fprintf(stderr,
                         "first mismatch at %llu:", static_cast<unsigned long long>(m_checked + i));
            for (size_t k = i; k < count && k < i + 6; ++k)
                std::fprintf(stderr, " %08x/%08x", records[k], m_expected[k]);
            std::fprintf(stderr, "\n");
        }
        ++m_mismatches;
    }
    m_checked += count;
}
