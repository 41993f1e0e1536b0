// The ring holds as many records as its memory whatever the size of the reads: at the
// top rate a read returns about a quarter of a block, and a ring of one read per block
// would hold a quarter of its memory's time before a stalled disk overruns it.
#include <gtest/gtest.h>

#include <condition_variable>
#include <cstdint>
#include <mutex>

#include "recorder_platform.h"
#include "tttr_ring.h"

namespace {

constexpr int kRead = kTTTRBlockRecords / 4;

// Fills reads of kRead records, each marked with its number at both ends, from `first`
// on until the ring is full; returns the number after the last one.
uint32_t FillUntilFull(TTTRRing& ring, uint32_t first) {
    uint32_t number = first;
    while (uint32_t* at = ring.FreeBlock()) {
        at[0] = at[kRead - 1] = number++;
        ring.Commit(kRead);
        if (number - first > 8 * kTTTRRingBlocks) break;  // never full: fails below
    }
    return number;
}

// Takes every waiting read and checks that they come whole and in order from `first`.
uint32_t TakeAll(TTTRRing& ring, uint32_t first) {
    uint32_t number = first;
    const uint32_t* records = nullptr;
    int count = 0;
    while (ring.Take(&records, &count)) {
        EXPECT_EQ(count, kRead);
        EXPECT_EQ(records[0], number);
        EXPECT_EQ(records[kRead - 1], number);
        ++number;
    }
    return number;
}

// The system's memory, whose blocks after the first ones become present only once the
// test opens the gate: a loaded machine that is slow to find fresh pages.
class GatedPlatform : public RecorderPlatform {
  public:
    void RaiseThreadPriority(RecorderThread) override {}
    void SetExecutionState(uint32_t) override {}
    void* AllocatePages(size_t bytes) override {
        return SystemRecorderPlatform().AllocatePages(bytes);
    }
    void FreePages(void* memory, size_t bytes) override {
        SystemRecorderPlatform().FreePages(memory, bytes);
    }
    void MakePresent(void* memory, size_t bytes) override {
        if (m_firstDone) {
            std::unique_lock<std::mutex> lock(m_lock);
            m_changed.wait(lock, [this] { return m_open; });
        }
        m_firstDone = true;  // only the preparing thread calls this
        RecorderPlatform::MakePresent(memory, bytes);
    }
    void Open() {
        std::lock_guard<std::mutex> lock(m_lock);
        m_open = true;
        m_changed.notify_all();
    }

  private:
    bool m_firstDone = false;
    std::mutex m_lock;
    std::condition_variable m_changed;
    bool m_open = false;
};

}  // namespace

TEST(TTTRRingPacking, ARunStartsOnTheFirstBlocksAndUsesTheRestOnceTheyArePresent) {
    GatedPlatform gated;
    TTTRRing ring;
    ASSERT_EQ(ring.Init(gated), 0);  // waited for the first blocks only
    const uint32_t* base = ring.FreeBlock() - kTTTRBlockRecords;
    const uint32_t* firstEnd = base + static_cast<size_t>(kTTTRRingFirstBlocks) * kTTTRBlockRecords;
    uint32_t number = 0;
    while (uint32_t* at = ring.FreeBlock()) {
        ASSERT_LE(at + kRead, firstEnd) << "read " << number << " where no page is present";
        at[0] = at[kRead - 1] = number++;
        ring.Commit(kRead);
    }
    EXPECT_GE(number, static_cast<uint32_t>((kTTTRRingFirstBlocks - 2) * 4));
    EXPECT_EQ(TakeAll(ring, 0), number);

    gated.Open();
    ring.WaitWhollyPresent();
    const uint32_t filled = FillUntilFull(ring, number);
    EXPECT_GE(filled - number, static_cast<uint32_t>((kTTTRRingBlocks - 2) * 4));
    EXPECT_EQ(TakeAll(ring, number), filled);
    ring.Release();
}

TEST(TTTRRingPacking, QuarterBlockReadsFillTheWholeMemoryAndComeBackInOrder) {
    TTTRRing& ring = ProcessTTTRRing();
    ASSERT_EQ(ring.Init(SystemRecorderPlatform()), 0);
    ring.WaitWhollyPresent();
    // The writing thread holds the first read while the disk stalls.
    uint32_t* held = ring.FreeBlock();
    ASSERT_NE(held, nullptr);
    held[0] = held[kRead - 1] = 0;
    ring.Commit(kRead);
    const uint32_t* records = nullptr;
    int count = 0;
    ASSERT_TRUE(ring.Take(&records, &count));

    const uint32_t filled = FillUntilFull(ring, 1);
    // All of the memory but the held read, a read's room and what the end leaves over.
    EXPECT_GE(filled, static_cast<uint32_t>((kTTTRRingBlocks - 2) * 4));
    EXPECT_LE(filled, static_cast<uint32_t>(kTTTRRingBlocks * 4));
    EXPECT_EQ(ring.MostWaitingBlocks(), (static_cast<int>(filled) - 1 + 3) / 4);
    EXPECT_EQ(records[0], 0u);  // the held read was not written over
    EXPECT_EQ(TakeAll(ring, 1), filled);

    // Round the memory's end again, with the last read held: nothing is lost or mixed.
    const uint32_t second = FillUntilFull(ring, filled);
    EXPECT_GE(second - filled, static_cast<uint32_t>((kTTTRRingBlocks - 2) * 4));
    EXPECT_EQ(TakeAll(ring, filled), second);
    EXPECT_EQ(ring.WaitingBlocks(), 0);
    ring.EndRun();
}
