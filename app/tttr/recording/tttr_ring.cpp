#include "tttr_ring.h"

#include <atomic>
#include <chrono>

#include "tttr_engine_error.h"

TTTRRing::~TTTRRing() {
    if (m_preparer.joinable()) m_preparer.join();
    Release();
}

namespace {

// The first write to a page makes the system find and clear it (under Wine as well):
// done here, before the measurement starts, and not by the measuring thread while the
// instrument's FIFO fills.
void TouchEveryPage(uint32_t* memory, size_t bytes) {
    constexpr size_t kPageWords = 4096 / sizeof(uint32_t);  // the smallest page
    volatile uint32_t* words = memory;
    for (size_t i = 0; i < bytes / sizeof(uint32_t); i += kPageWords) words[i] = 0;
}

}  // namespace

void TTTRRing::ResetIndicesLocked() {
    m_write = 1;
    m_read = 0;
    for (int& length : m_lengths) length = 0;
}

int TTTRRing::ObtainMemory(RecorderPlatform& platform) {
    std::lock_guard<std::mutex> obtaining(m_obtaining);
    if (HasMemoryFrom(platform)) return 0;  // an earlier run's, every page present
    Release();
    void* memory = platform.AllocatePages(kTTTRRingBytes);
    const bool fromPages = memory != nullptr;
    if (memory == nullptr) memory = platform.AllocateHeap(kTTTRRingBytes);
    if (memory == nullptr) return kTTTRNoQueueMemory;
    // Outside the ring's lock: a writing thread of an earlier run may still ask it.
    TouchEveryPage(static_cast<uint32_t*>(memory), kTTTRRingBytes);
    std::lock_guard<std::mutex> lock(m_lock);
    m_memory = static_cast<uint32_t*>(memory);
    m_fromPages = fromPages;
    m_platform = &platform;
    return 0;
}

int TTTRRing::Init(RecorderPlatform& platform) {
    ResetWriterDone();
    const int result = ObtainMemory(platform);
    std::lock_guard<std::mutex> lock(m_lock);
    ResetIndicesLocked();
    m_mostWaiting = 0;
    return result;
}

void TTTRRing::PrepareInBackground(RecorderPlatform& platform) {
    std::lock_guard<std::mutex> lock(m_prepareLock);
    if (m_preparing || HasMemoryFrom(platform)) return;
    if (m_preparer.joinable()) m_preparer.join();  // the last one has ended
    m_preparing = true;
    m_preparer = std::thread([this, &platform] {
        ObtainMemory(platform);  // a failure shows at the run's Init, which tries again
        std::lock_guard<std::mutex> done(m_prepareLock);
        m_preparing = false;
        m_prepared.notify_all();
    });
}

void TTTRRing::WaitPrepared() {
    std::unique_lock<std::mutex> lock(m_prepareLock);
    m_prepared.wait(lock, [this] { return !m_preparing; });
}

void TTTRRing::EndRun() {
    std::lock_guard<std::mutex> lock(m_lock);
    ResetIndicesLocked();
}

bool TTTRRing::HasMemoryFrom(const RecorderPlatform& platform) {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_memory != nullptr && m_platform == &platform;
}

void TTTRRing::Release() {
    std::lock_guard<std::mutex> lock(m_lock);
    if (m_memory == nullptr) return;
    if (m_fromPages) {
        m_platform->FreePages(m_memory, kTTTRRingBytes);
    } else {
        m_platform->FreeHeap(m_memory);
    }
    m_memory = nullptr;
}

bool TTTRRing::HasMemory() {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_memory != nullptr;
}

uint32_t* TTTRRing::FreeBlock() {
    std::lock_guard<std::mutex> lock(m_lock);
    if (m_memory == nullptr || m_write == m_read) return nullptr;
    return m_memory + static_cast<size_t>(m_write) * kTTTRBlockRecords;
}

void TTTRRing::Commit(int records) {
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_lengths[m_write] = records;
        m_write = (m_write + 1) % kTTTRRingBlocks;
        const int waiting = (m_write - m_read - 1 + kTTTRRingBlocks) % kTTTRRingBlocks;
        if (waiting > m_mostWaiting) m_mostWaiting = waiting;
    }
    m_committed.notify_one();
}

void TTTRRing::WaitForBlock(int ms) {
    std::unique_lock<std::mutex> lock(m_lock);
    m_committed.wait_for(lock, std::chrono::milliseconds(ms), [this] {
        return m_memory != nullptr && (m_read + 1) % kTTTRRingBlocks != m_write;
    });
}

bool TTTRRing::Take(const uint32_t** records, int* count) {
    std::lock_guard<std::mutex> lock(m_lock);
    const int next = (m_read + 1) % kTTTRRingBlocks;
    if (m_memory == nullptr || next == m_write) return false;
    m_read = next;
    *records = m_memory + static_cast<size_t>(next) * kTTTRBlockRecords;
    *count = m_lengths[next];
    return true;
}

void TTTRRing::SignalWriterDone() {
    std::lock_guard<std::mutex> lock(m_eventLock);
    m_writerDone = true;
    m_event.notify_all();
}

void TTTRRing::WaitWriterDone() {
    std::unique_lock<std::mutex> lock(m_eventLock);
    m_event.wait(lock, [this] { return m_writerDone; });
    m_writerDone = false;  // auto-reset
}

void TTTRRing::ResetWriterDone() {
    std::lock_guard<std::mutex> lock(m_eventLock);
    m_writerDone = false;
}

int TTTRRing::MostWaitingBlocks() {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_mostWaiting;
}

int TTTRRing::WaitingBlocks() {
    std::lock_guard<std::mutex> lock(m_lock);
    return (m_write - m_read - 1 + kTTTRRingBlocks) % kTTTRRingBlocks;
}

TTTRRing& ProcessTTTRRing() {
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
