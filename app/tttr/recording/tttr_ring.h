#pragma once
// The record ring of a time-tagged recording: 128 blocks of TTREADMAX records. The
// measuring thread reads the instrument straight into the block at the write index
// and commits it; the writing thread takes the block after the read index and writes
// it to the file outside the lock. One lock guards the two indices and the block
// lengths; the block contents need none, because a block belongs to one thread at a
// time. So at most 127 filled blocks wait, and block 0 is not filled first.

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <thread>

#include "recorder_platform.h"

constexpr int kTTTRRingBlocks = 128;
constexpr int kTTTRBlockRecords = 1048576;  // TTREADMAX
constexpr size_t kTTTRRingBytes =
    static_cast<size_t>(kTTTRRingBlocks) * kTTTRBlockRecords * sizeof(uint32_t);

class TTTRRing {
  public:
    TTTRRing() = default;
    TTTRRing(const TTTRRing&) = delete;
    TTTRRing& operator=(const TTTRRing&) = delete;
    ~TTTRRing();

    // Ready for a run: write index 1, read index 0, completion event reset, memory
    // obtained (pages, else heap) with every page present. 0, or 13 when no memory could
    // be had. The memory stays for the next run on the same platform: making half a
    // gigabyte present costs a moment that a run at the top rate cannot spend once the
    // instrument counts, and a start need not pay it each time.
    int Init(RecorderPlatform& platform);
    // Obtains the memory for Init on a thread of its own, so that it is ready before
    // the user starts a run (making half a gigabyte present takes seconds on a busy
    // machine, under Wine too): the dialog asks for it when it opens. Nothing when the memory of
    // this platform is there or on its way; Init waits for a preparation under way.
    void PrepareInBackground(RecorderPlatform& platform);
    // Waits until no preparation is under way.
    void WaitPrepared();
    // After the writing thread has ended: the blocks it left (it stops at its first
    // failure) are dropped, so that the next run's writing thread, which may start
    // before that run's Init, finds none of them in the memory kept.
    void EndRun();
    // Gives the memory back the way it was obtained.
    void Release();
    bool HasMemory();
    bool HasMemoryFrom(const RecorderPlatform& platform);

    // Measuring side: the block at the write index when it differs from the read
    // index, else null; Commit gives it n records and moves the write index on.
    uint32_t* FreeBlock();
    void Commit(int records);

    // Writing side: the block after the read index, when it differs from the write
    // index (and memory exists); the read index moves onto it. False: none.
    bool Take(const uint32_t** records, int* count);
    // The writing thread's pause when it found nothing: up to ms, but no longer than
    // until the next block is committed (small reads come fast and the ring counts
    // blocks, not bytes: a writer that slept its full pause could let it overrun).
    void WaitForBlock(int ms);

    // The completion event (auto-reset): set by the writing thread when it ends.
    void SignalWriterDone();
    void WaitWriterDone();
    void ResetWriterDone();

    // Most filled blocks that waited at once since Init (how close the run came to
    // a storage queue overrun); still there after the run's end.
    int MostWaitingBlocks();
    // Filled blocks that wait for the writing thread now.
    int WaitingBlocks();

  private:
    void ResetIndicesLocked();
    // The memory of this platform, every page present; 0, or 13 when none could be had.
    int ObtainMemory(RecorderPlatform& platform);

    std::mutex m_lock;
    uint32_t* m_memory = nullptr;
    bool m_fromPages = false;
    RecorderPlatform* m_platform = nullptr;
    int m_lengths[kTTTRRingBlocks] = {};
    int m_write = 1;
    int m_read = 0;
    int m_mostWaiting = 0;
    std::condition_variable m_committed;

    std::mutex m_obtaining;  // held while memory is obtained and made present

    std::mutex m_prepareLock;
    std::condition_variable m_prepared;
    bool m_preparing = false;
    std::thread m_preparer;

    std::mutex m_eventLock;
    std::condition_variable m_event;
    bool m_writerDone = false;
};

// The process's ring: one serves one run at a time.
TTTRRing& ProcessTTTRRing();
// Prepares the process's ring with the system's memory; 0 or 13.
int InitTTTRRing();
// The process's ring obtains the system's memory in the background (a dialog that may
// record has opened); the wait for it to be ready.
void PrepareTTTRRing();
void WaitTTTRRingPrepared();

// When on, every filled block is handed to the correlator before it is committed.
// The correlating dialog turns it on before its start, the others off.
void SetCorrelatorFeed(int on);
int CorrelatorFeedOn();
