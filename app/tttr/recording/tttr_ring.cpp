/*
 * Keeps one ring of record memory that a preparing thread obtains and makes present, and that a
 * run's measuring and writing threads share. Prepare runs on m_preparer: ObtainMemory takes pages,
 * else heap, with the first blocks present, m_firstPresent releases WaitPrepared, and
 * PresentTheRest then grows m_presentRecords a block at a time. During a run the measuring thread
 * calls FreeBlock then Commit, and the writing thread calls Take, pausing in WaitForBlock. m_lock
 * guards the read positions and m_presentRecords, m_prepareLock the preparation flags, and
 * m_preparerControl the start and join of the preparing thread.
 */
#include "tttr_ring.h"

#include <atomic>
#include <chrono>

#include "tttr_engine_error.h"

// Stops any preparation before freeing, since PresentTheRest touches the memory without the lock.
TTTRRing::~TTTRRing() {
    Release();
}

namespace {

// 256 × 1048576 = 268435456 records in all; the first 128 blocks are 134217728.
constexpr size_t kRingRecords = static_cast<size_t>(kTTTRRingBlocks) * kTTTRBlockRecords;
constexpr size_t kFirstRecords = static_cast<size_t>(kTTTRRingFirstBlocks) * kTTTRBlockRecords;

// Rounds up: 0 records give 0 blocks, 1048576 give 1, 1048577 give 2.
int64_t BlocksRoundedUp(int64_t records) {
    return (records + kTTTRBlockRecords - 1) / kTTTRBlockRecords;
}

}  // namespace

// The caller holds m_lock. m_mostWaitingRecords is left alone, so the high mark outlives EndRun;
// only Init clears it.
void TTTRRing::ResetIndicesLocked() {
    m_next = kTTTRBlockRecords;
    m_handed = m_next;
    m_first = 0;
    m_waiting = 0;
    m_holding = false;
    m_waitingRecords = 0;
}

// Whether a whole read fits at `at` without touching a read that waits or is being
// written. The reads lie from the oldest one on to m_next, wrapped at the memory's end.
bool TTTRRing::RoomAtLocked(size_t at) const {
    // A read always reserves a whole block, whatever it commits later: at 133169152 with 134217728
    // present, it fits exactly.
    if (at + kTTTRBlockRecords > m_presentRecords) return false;
    if (!m_holding && m_waiting == 0) return true;
    // A read the writing thread still holds is older than every waiting one.
    const size_t oldest = m_holding ? m_held.offset : m_reads[m_first].offset;
    // Not wrapped: room lies after m_next or before the oldest read. With the oldest at 1048576,
    // offset 0 fits, since 0 + 1048576 <= 1048576.
    if (m_next > oldest) return at >= m_next || at + kTTTRBlockRecords <= oldest;
    return at >= m_next && at + kTTTRBlockRecords <= oldest;  // wrapped (or full)
}

int TTTRRing::ObtainMemory(RecorderPlatform& platform) {
    if (HasMemoryFrom(platform)) return 0;  // an earlier run's, its first blocks present
    // Memory obtained for another platform is freed first.
    ReleaseMemory();
    void* memory = platform.AllocatePages(kTTTRRingBytes);
    const bool fromPages = memory != nullptr;
    if (memory == nullptr) memory = platform.AllocateHeap(kTTTRRingBytes);
    if (memory == nullptr) return kTTTRNoQueueMemory;
    // Outside the ring's lock: a writing thread of an earlier run may still ask it.
    platform.MakePresent(memory, kFirstRecords * sizeof(uint32_t));
    std::lock_guard<InProcessLock> lock(m_lock);
    // Published only after its first blocks are present, so FreeBlock never places a read in
    // memory not yet present.
    m_memory = static_cast<uint32_t*>(memory);
    m_fromPages = fromPages;
    m_platform = &platform;
    m_presentRecords = kFirstRecords;
    return 0;
}

// Only this thread and Release, which ends it first, change the memory and how much of
// it is present; the measuring thread may use each block once its pages are there.
void TTTRRing::PresentTheRest(RecorderPlatform& platform) {
    size_t present = 0;
    {
        std::lock_guard<InProcessLock> lock(m_lock);
        present = m_presentRecords;
    }
    // Each block is made present outside the lock, then published for the measuring thread; the
    // stop flag is checked between blocks, so a stop waits at most one block.
    while (present < kRingRecords && !m_stopPreparing) {
        platform.MakePresent(m_memory + present, kTTTRBlockRecords * sizeof(uint32_t));
        present += kTTTRBlockRecords;
        std::lock_guard<InProcessLock> lock(m_lock);
        m_presentRecords = present;
    }
}

void TTTRRing::Prepare(RecorderPlatform& platform) {
    // A failure shows at the run's Init, which tries again.
    const bool obtained = ObtainMemory(platform) == 0;
    {
        std::lock_guard<std::mutex> lock(m_prepareLock);
        // Set even on failure, so WaitPrepared does not block; Init then sees no memory and
        // returns kTTTRNoQueueMemory.
        m_firstPresent = true;
        m_prepared.notify_all();
    }
    if (obtained) PresentTheRest(platform);
    std::lock_guard<std::mutex> lock(m_prepareLock);
    m_preparing = false;
    m_prepared.notify_all();
}

int TTTRRing::Init(RecorderPlatform& platform) {
    ResetWriterDone();
    PrepareInBackground(platform);
    WaitPrepared();
    std::lock_guard<InProcessLock> lock(m_lock);
    ResetIndicesLocked();
    m_mostWaitingRecords = 0;
    return m_memory != nullptr && m_platform == &platform ? 0 : kTTTRNoQueueMemory;
}

void TTTRRing::PrepareInBackground(RecorderPlatform& platform) {
    std::lock_guard<std::mutex> control(m_preparerControl);
    {
        std::lock_guard<std::mutex> lock(m_prepareLock);
        // A preparation under way for this platform is left running; Init waits for its first
        // blocks.
        if (m_preparing && m_preparingFor == &platform) return;
    }
    {
        std::lock_guard<InProcessLock> lock(m_lock);
        // Memory only partly present gets a new preparer, which keeps it and presents the rest
        // from where the last stopped.
        if (m_memory != nullptr && m_platform == &platform && m_presentRecords == kRingRecords) {
            return;
        }
    }
    StopPreparingLocked();  // one for another platform, or one that has ended
    std::lock_guard<std::mutex> lock(m_prepareLock);
    m_preparing = true;
    m_firstPresent = false;
    m_preparingFor = &platform;
    m_preparer = std::thread([this, &platform] { Prepare(platform); });
}

void TTTRRing::StopPreparingLocked() {
    if (!m_preparer.joinable()) return;
    // The caller holds m_preparerControl. Clearing after the join keeps the next preparer from
    // stopping at once.
    m_stopPreparing = true;
    m_preparer.join();
    m_stopPreparing = false;
}

void TTTRRing::WaitPrepared() {
    std::unique_lock<std::mutex> lock(m_prepareLock);
    m_prepared.wait(lock, [this] { return !m_preparing || m_firstPresent; });
}

void TTTRRing::WaitWhollyPresent() {
    std::unique_lock<std::mutex> lock(m_prepareLock);
    m_prepared.wait(lock, [this] { return !m_preparing; });
}

void TTTRRing::EndRun() {
    std::lock_guard<InProcessLock> lock(m_lock);
    ResetIndicesLocked();
}

bool TTTRRing::HasMemoryFrom(const RecorderPlatform& platform) {
    std::lock_guard<InProcessLock> lock(m_lock);
    return m_memory != nullptr && m_platform == &platform;
}

void TTTRRing::Release() {
    {
        std::lock_guard<std::mutex> control(m_preparerControl);
        StopPreparingLocked();
    }
    ReleaseMemory();
}

void TTTRRing::ReleaseMemory() {
    std::lock_guard<InProcessLock> lock(m_lock);
    if (m_memory == nullptr) return;
    if (m_fromPages) {
        m_platform->FreePages(m_memory, kTTTRRingBytes);
    } else {
        m_platform->FreeHeap(m_memory);
    }
    m_memory = nullptr;
    m_presentRecords = 0;
}

bool TTTRRing::HasMemory() {
    std::lock_guard<InProcessLock> lock(m_lock);
    return m_memory != nullptr;
}

uint32_t* TTTRRing::FreeBlock() {
    std::lock_guard<InProcessLock> lock(m_lock);
    // At kMostReads (16384) waiting reads the slots are full, even with memory free.
    if (m_memory == nullptr || m_waiting == kMostReads) return nullptr;
    if (RoomAtLocked(m_next)) {
        m_handed = m_next;
    } else if (RoomAtLocked(0)) {
        m_handed = 0;  // the rest up to the memory's end is too short for a read
    } else {
        return nullptr;
    }
    return m_memory + m_handed;
}

void TTTRRing::Commit(int records) {
    {
        std::lock_guard<InProcessLock> lock(m_lock);
        // The slot after the newest waiting read; the next read packs right behind this one:
        // handed 1048576 with 262144 records gives m_next 1310720.
        m_reads[(m_first + m_waiting) % kMostReads] = Read{m_handed, records};
        ++m_waiting;
        m_next = m_handed + static_cast<size_t>(records);
        m_waitingRecords += records;
        if (m_waitingRecords > m_mostWaitingRecords) m_mostWaitingRecords = m_waitingRecords;
    }
    m_committed.notify_one();
}

void TTTRRing::WaitForBlock(int ms) {
    std::unique_lock<InProcessLock> lock(m_lock);
    // The predicate makes a spurious wake-up or a notify before the wait harmless.
    m_committed.wait_for(lock, std::chrono::milliseconds(ms), [this] {
        return m_memory != nullptr && m_waiting > 0;
    });
}

bool TTTRRing::Take(const uint32_t** records, int* count) {
    std::lock_guard<InProcessLock> lock(m_lock);
    m_holding = false;  // the writing thread is done with the read it took before
    // The previous read is released even when nothing is taken, freeing its memory for FreeBlock.
    if (m_memory == nullptr || m_waiting == 0) return false;
    m_held = m_reads[m_first];
    m_holding = true;
    m_first = (m_first + 1) % kMostReads;
    --m_waiting;
    m_waitingRecords -= m_held.count;
    *records = m_memory + m_held.offset;
    *count = m_held.count;
    return true;
}

void TTTRRing::SignalWriterDone() {
    std::lock_guard<std::mutex> lock(m_eventLock);
    m_writerDone = true;
    m_event.notify_all();
}

void TTTRRing::WaitWriterDone() {
    std::unique_lock<std::mutex> lock(m_eventLock);
    // The flag is consumed: a second wait blocks until the next SignalWriterDone.
    m_event.wait(lock, [this] { return m_writerDone; });
    m_writerDone = false;  // auto-reset
}

void TTTRRing::ResetWriterDone() {
    std::lock_guard<std::mutex> lock(m_eventLock);
    m_writerDone = false;
}

int TTTRRing::MostWaitingBlocks() {
    std::lock_guard<InProcessLock> lock(m_lock);
    return static_cast<int>(BlocksRoundedUp(m_mostWaitingRecords));
}

int TTTRRing::WaitingBlocks() {
    std::lock_guard<InProcessLock> lock(m_lock);
    return static_cast<int>(BlocksRoundedUp(m_waitingRecords));
}

TTTRRing& ProcessTTTRRing() {
    // Built on first use; at exit its destructor stops any preparation and frees the memory.
    static TTTRRing ring;
    return ring;
}

int InitTTTRRing() {
    return ProcessTTTRRing().Init(SystemRecorderPlatform());
}

void PrepareTTTRRing() {
    ProcessTTTRRing().PrepareInBackground(SystemRecorderPlatform());
}

void WaitTTTRRingPrepared() {
    ProcessTTTRRing().WaitPrepared();
}

namespace {
std::atomic<int> g_correlatorFeed{0};
}  // namespace

void SetCorrelatorFeed(int on) {
    g_correlatorFeed = on;
}

int CorrelatorFeedOn() {
    return g_correlatorFeed.load();
}
