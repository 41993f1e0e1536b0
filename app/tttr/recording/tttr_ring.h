#pragma once
// The record ring of a time-tagged recording: the memory of 256 blocks of TTREADMAX
// records, about 3 s at the top rate. The measuring thread reads the instrument straight
// into the ring, where a whole TTREADMAX read has room, and commits what it read; the
// writing thread takes the reads in order and writes each to the file outside the lock.
// The reads are packed one after the other, not one to a block: at the top rate a read
// returns a few milliseconds of records, a quarter of a block, and a ring of one read per
// block would hold a quarter of the time its memory holds. One lock guards where the
// reads lie; their records need none, because a read belongs to one thread at a time
// (the one the writing thread took stays its own until it asks for the next). The first
// read goes one block into the memory.
//
// Why 3 s: while another program writes to the same disk, the file's writes fall behind
// by up to about 1.8 s of the top rate, more than 128 blocks hold. Only the first 128
// blocks are made present before a run may start; the rest become present behind them
// on the preparing thread, and reads go only where the memory is present. A gigabyte
// of fresh memory takes seconds to make present, and far longer on a loaded machine.

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

#include "in_process_sync.h"
#include "recorder_platform.h"

constexpr int kTTTRRingBlocks = 256;
constexpr int kTTTRRingFirstBlocks = 128;  // present before a run may start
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
    // obtained (pages, else heap) with its first blocks present. 0, or 13 when no memory
    // could be had. The memory stays for the next run on the same platform: making it
    // present costs a moment that a run at the top rate cannot spend once the instrument
    // counts, and a start need not pay it each time.
    int Init(RecorderPlatform& platform);
    // Obtains the memory for Init on a thread of its own, so that it is ready before
    // the user starts a run (making it present takes seconds on a busy machine, under
    // Wine too): the dialog asks for it when it opens. The same thread then makes the
    // rest present. Nothing when the memory of this platform is there, whole, or on its
    // way; Init waits for the first blocks of a preparation under way.
    void PrepareInBackground(RecorderPlatform& platform);
    // Waits until a run may start: the first blocks are present, or no preparation is
    // under way.
    void WaitPrepared();
    // Waits until no preparation is under way: all of the memory is present (or none
    // could be had).
    void WaitWhollyPresent();
    // After the writing thread has ended: the blocks it left (it stops at its first
    // failure) are dropped, so that the next run's writing thread, which may start
    // before that run's Init, finds none of them in the memory kept.
    void EndRun();
    // Ends a preparation under way and gives the memory back the way it was obtained.
    void Release();
    bool HasMemory();
    bool HasMemoryFrom(const RecorderPlatform& platform);

    // Measuring side: room for a whole TTREADMAX read after the last one (or at the
    // memory's start), else null: the ring is full; Commit keeps the n records read there.
    uint32_t* FreeBlock();
    void Commit(int records);

    // Writing side: the oldest read not yet taken (and memory exists); the one taken
    // before is given back. False: none.
    bool Take(const uint32_t** records, int* count);
    // The writing thread's pause when it found nothing: up to ms, but no longer than
    // until the next read is committed.
    void WaitForBlock(int ms);

    // The completion event (auto-reset): set by the writing thread when it ends.
    void SignalWriterDone();
    void WaitWriterDone();
    void ResetWriterDone();

    // The most records that waited at once since Init, in blocks of TTREADMAX records,
    // rounded up (how close the run came to a storage queue overrun); still there after
    // the run's end.
    int MostWaitingBlocks();
    // The records that wait for the writing thread now, in blocks, rounded up.
    int WaitingBlocks();
    // Reads that can wait at once: the ring is also full when this many wait.
    static constexpr int kMostReads = 16384;

  private:
    void ResetIndicesLocked();
    // The preparing thread: the memory of this platform with its first blocks present,
    // then the rest, a block at a time.
    void Prepare(RecorderPlatform& platform);
    // 0, or 13 when none could be had.
    int ObtainMemory(RecorderPlatform& platform);
    void PresentTheRest(RecorderPlatform& platform);
    // Ends the preparing thread (it stops after the block it makes present).
    void StopPreparingLocked();
    void ReleaseMemory();

    InProcessLock m_lock;  // with m_committed, free of the Wine server (in_process_sync.h)
    uint32_t* m_memory = nullptr;
    bool m_fromPages = false;
    RecorderPlatform* m_platform = nullptr;
    size_t m_presentRecords = 0;  // reads go only here, from the memory's start
    // A read's place in the memory (records from its start) and its length.
    struct Read {
        size_t offset;
        int count;
    };
    // Where a read may begin, that the measuring thread was handed; the waiting reads,
    // oldest first, in a circle of kMostReads; the read that the writing thread took.
    bool RoomAtLocked(size_t at) const;
    size_t m_next = 0;     // after the last read
    size_t m_handed = 0;   // where FreeBlock put the read under way
    std::vector<Read> m_reads = std::vector<Read>(kMostReads);
    int m_first = 0;
    int m_waiting = 0;
    bool m_holding = false;
    Read m_held = {};
    int64_t m_waitingRecords = 0;
    int64_t m_mostWaitingRecords = 0;
    InProcessSignal m_committed;

    std::mutex m_preparerControl;  // held while the preparing thread starts or ends
    std::thread m_preparer;
    std::atomic<bool> m_stopPreparing{false};
    std::mutex m_prepareLock;  // with m_prepared, what the preparing thread has done
    std::condition_variable m_prepared;
    bool m_preparing = false;
    bool m_firstPresent = false;
    RecorderPlatform* m_preparingFor = nullptr;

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
