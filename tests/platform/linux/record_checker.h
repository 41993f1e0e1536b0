#pragma once
// The record-by-record check of ts770_stream_check, on a thread of its own: the reading
// thread reads into pooled buffers and hands each filled one over; the checking thread
// compares it with the same seeded stream made again (the replica) and gives the buffer
// back. So the check costs the reading thread nothing but a hand-over, and a stream the
// replica can make as fast as it arrives is checked whole at that rate. The reader waits
// only when every buffer still waits to be checked (counted in Waits()).
//
//   RecordChecker checker(replica);          // null: no check, one buffer
//   unsigned* b = checker.Buffer();
//   TS770_ReadFiFo(dev, b, &n); checker.Submit(n);
//   ...; uint64_t mismatches = checker.Finish();

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "tttr_generator.h"

class RecordChecker {
  public:
    explicit RecordChecker(sim::TttrGenerator* replica);
    ~RecordChecker();
    RecordChecker(const RecordChecker&) = delete;
    RecordChecker& operator=(const RecordChecker&) = delete;

    // The buffer the next read goes into (TTREADMAX records).
    unsigned* Buffer() { return m_current->data(); }
    // The first `records` of the buffer were read: they are checked in the order handed
    // over, and the next read gets a fresh buffer.
    void Submit(int records);
    // Waits until every record handed over is checked; the records that did not match.
    uint64_t Finish();
    // How often the reader found no free buffer and waited.
    uint64_t Waits() const { return m_waits; }

  private:
    struct Filled {
        std::vector<unsigned>* buffer;
        size_t records;
    };
    void CheckLoop();
    void Check(const unsigned* records, size_t count);

    sim::TttrGenerator* const m_replica;
    std::vector<std::vector<unsigned>> m_buffers;
    std::vector<unsigned>* m_current = nullptr;
    std::vector<uint32_t> m_expected;
    uint64_t m_checked = 0;     // records compared so far (checking thread)
    uint64_t m_mismatches = 0;  // checking thread until Finish
    uint64_t m_waits = 0;       // reading thread

    std::mutex m_lock;
    std::condition_variable m_changed;
    std::deque<Filled> m_filled;
    std::vector<std::vector<unsigned>*> m_free;
    bool m_ending = false;
    std::thread m_thread;
};
