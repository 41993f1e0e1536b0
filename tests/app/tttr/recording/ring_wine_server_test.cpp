// Under Wine: the measuring thread hands its reads to the writing thread while the Wine
// server stands still, as it does while another program keeps it busy (truncating or
// deleting a file of gigabytes took it over a second on a disk that wrote hard). A
// hand-off through the server waited all that time, while the instrument's FIFO filled.
// While a helper holds the prefix's server (wine_server_hold.h), this test commits reads
// to the ring, with the writing thread waiting for each, as the recording does.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "recorder_platform.h"
#include "tttr_ring.h"
#include "wine_server_hold.h"

namespace {

using namespace wine_hold;
constexpr int kRead = kTTTRBlockRecords / 4;

}  // namespace

TEST(TTTRRingUnderWine, ReadsAreHandedOverWhileTheWineServerIsHeld) {
    if (!UnderWine()) GTEST_SKIP() << "not under Wine: no Wine server to hold";
    ASSERT_NE(WineUnixSpawn(), nullptr) << "this Wine runs no Linux program";
    const std::string result = ResultPath("ring-hold");
    ASSERT_FALSE(result.empty()) << "no WINEPREFIX";

    TTTRRing& ring = ProcessTTTRRing();
    ASSERT_EQ(ring.Init(SystemRecorderPlatform()), 0);
    std::atomic<bool> done{false};
    std::atomic<int> taken{0};
    std::thread writer([&] {  // as the writing thread waits for the next read
        const uint32_t* records = nullptr;
        int count = 0;
        while (!done) {
            if (ring.Take(&records, &count)) {
                ++taken;
            } else {
                ring.WaitForBlock(20);
            }
        }
    });
    // Reads at the top rate's pace until the hold is over, each one committed while
    // the writing thread waits for it.
    int committed = 0;
    const HeldRun run = RunWhileHeld(result, [&] {
        if (uint32_t* at = ring.FreeBlock()) {
            at[0] = static_cast<uint32_t>(committed);
            ring.Commit(kRead);
            ++committed;
        }
    });
    done = true;
    writer.join();
    ring.EndRun();

    ASSERT_TRUE(run.held) << "the helper found no Wine server of this prefix to hold";
    // A hand-off that waited for the server took the whole hold; one that did not, a
    // moment (a tenth of the hold leaves room for a loaded machine).
    EXPECT_LT(run.longest, kHoldSeconds / 10);
    EXPECT_GT(committed, 0);
    EXPECT_GT(taken.load(), 0);
}
