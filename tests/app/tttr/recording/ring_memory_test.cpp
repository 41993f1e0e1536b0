// The ring's memory: its first blocks are present before the measurement starts and
// the rest soon after, so that the measuring thread never waits for a first write while
// the instrument's FIFO fills; and a later run on the same platform keeps it instead of
// paying that again.
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <vector>

#include "recorder_platform.h"
#include "tttr_ring.h"

namespace {

// The system's pages, counted.
class CountingPlatform : public RecorderPlatform {
  public:
    void RaiseThreadPriority(RecorderThread) override {}
    void SetExecutionState(uint32_t) override {}
    void* AllocatePages(size_t bytes) override {
        ++allocations;
        void* memory = mmap(nullptr, bytes, PROT_READ | PROT_WRITE,
                            MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        return memory == MAP_FAILED ? nullptr : memory;
    }
    void FreePages(void* memory, size_t bytes) override {
        ++frees;
        munmap(memory, bytes);
    }
    int allocations = 0;
    int frees = 0;
};

// Pages of the ring's first `bytes` not in memory now.
size_t MissingPages(TTTRRing& ring, size_t bytes) {
    // Block 1 is filled first; the ring begins one block before it.
    uint32_t* base = ring.FreeBlock() - kTTTRBlockRecords;
    const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    std::vector<unsigned char> resident((bytes + page - 1) / page);
    if (mincore(base, bytes, resident.data()) != 0) return resident.size();
    size_t missing = 0;
    for (unsigned char r : resident) missing += (r & 1) == 0 ? 1 : 0;
    return missing;
}

TEST(TTTRRingMemory, TheFirstBlocksArePresentAtTheStartAndTheRestBehindThem) {
    constexpr size_t kFirstBytes = kTTTRRingBytes / kTTTRRingBlocks * kTTTRRingFirstBlocks;
    for (bool system : {true, false}) {
        SCOPED_TRACE(system);
        CountingPlatform counting;
        RecorderPlatform& platform = system ? SystemRecorderPlatform() : counting;
        TTTRRing ring;
        ASSERT_EQ(ring.Init(platform), 0);
        EXPECT_EQ(MissingPages(ring, kFirstBytes), 0u);
        ring.WaitWhollyPresent();
        EXPECT_EQ(MissingPages(ring, kTTTRRingBytes), 0u);
        ring.Release();
    }
}

TEST(TTTRRingMemory, ALaterRunKeepsTheMemoryOfItsPlatform) {
    CountingPlatform first, second;
    TTTRRing ring;
    ASSERT_EQ(ring.Init(first), 0);
    ring.Commit(5);
    ASSERT_EQ(ring.Init(first), 0);
    EXPECT_EQ(first.allocations, 1);
    EXPECT_EQ(first.frees, 0);
    EXPECT_EQ(ring.WaitingBlocks(), 0);  // the indices start afresh
    // Another platform: the memory goes back to the first, the new comes from the second.
    ASSERT_EQ(ring.Init(second), 0);
    EXPECT_EQ(first.frees, 1);
    EXPECT_EQ(second.allocations, 1);
    ring.Release();
    EXPECT_EQ(second.frees, 1);
}

}  // namespace
