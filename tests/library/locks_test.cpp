// The two per-device locks and the one-time validation of the records.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "device_fixture.h"
#include "frame.h"
#include "sample_setter.h"
#include "ts770lib.h"

namespace {

class AcqLockTest : public DeviceFixture {};

TEST_F(AcqLockTest, FreeLockIsTakenAtOnce) {
    int held = 0;
    EXPECT_EQ(AcquireAcqLock(kDev, &held), 0);
    EXPECT_EQ(held, 1);
    EXPECT_EQ(Record().acqLock.load(), 1);
    EXPECT_EQ(SleepCount(), 0);
    ReleaseAcqLock(kDev, &held);
    EXPECT_EQ(held, 0);
    EXPECT_EQ(Record().acqLock.load(), 0);
}

TEST_F(AcqLockTest, HeldLockGivesUpAfterTheTryLimitWithZeroLengthSleeps) {
    SetAcqLockTryLimitForTests(7);
    Record().acqLock.store(1);
    int held = 1;
    EXPECT_EQ(AcquireAcqLock(kDev, &held), -1);
    EXPECT_EQ(held, 0);
    EXPECT_EQ(Record().acqLock.load(), 1);  // the holder keeps it
    EXPECT_EQ(Sleeps(), std::vector<int>(7, 0));
}

TEST_F(AcqLockTest, ReleaseWithoutHoldingLeavesTheOwnersLock) {
    Record().acqLock.store(1);
    int held = 0;
    ReleaseAcqLock(kDev, &held);
    EXPECT_EQ(Record().acqLock.load(), 1);
}

TEST_F(AcqLockTest, WaiterGetsTheLockOnceTheHolderReleasesIt) {
    SetAcqLockTryLimitForTests(1000000000);
    Record().acqLock.store(1);
    std::atomic<bool> done{false};
    int result = 1;
    std::thread waiter([&] {
        int held = 0;
        result = AcquireAcqLock(kDev, &held);
        ReleaseAcqLock(kDev, &held);
        done = true;
    });
    while (SleepCount() == 0) std::this_thread::yield();  // the waiter is spinning
    EXPECT_FALSE(done.load());
    Record().acqLock.store(0);
    waiter.join();
    EXPECT_EQ(result, 0);
    EXPECT_EQ(Record().acqLock.load(), 0);
}

// Two threads on one device: exactly one is refused with DEVICE_LOCKED, and the refused
// call changes nothing in the record (setting, register word, error texts, locks).
class ApiLockTest : public DeviceFixture {
  protected:
    static std::atomic<int> finished;
    // The mailbox pause of whichever call got in: wait until the other call has
    // returned, so that the two calls overlap for certain.
    static void WaitForTheOther(int) {
        while (finished.load() == 0) std::this_thread::yield();
    }
};
std::atomic<int> ApiLockTest::finished{0};

TEST_F(ApiLockTest, SecondConcurrentCallIsRefusedAndChangesNothing) {
    OpenDevice();
    MarkInitialised(MODE_HIST);
    Record().state.syncDivider = 1;
    inst.SetAckAfterPolls(2);  // one pause inside the mailbox wait
    finished = 0;
    SetSleepFunctionForTests(&WaitForTheOther);

    std::atomic<int> ready{0};
    int results[2] = {1, 1};
    int previous[2] = {0, 0};
    const int divs[2] = {2, 8};
    std::vector<std::thread> threads;
    for (int i = 0; i < 2; ++i) {
        threads.emplace_back([&, i] {
            ready.fetch_add(1);
            while (ready.load() < 2) std::this_thread::yield();
            results[i] = SampleSetter(kDev, divs[i], &previous[i]);
            // Only the refused call finishes while the other still waits.
            finished.fetch_add(1);
        });
    }
    for (std::thread& t : threads) t.join();
    SetSleepFunctionForTests(nullptr);

    const int refused = results[0] == TS770_ERROR_DEVICE_LOCKED ? 0 : 1;
    const int winner = 1 - refused;
    ASSERT_EQ(results[refused], TS770_ERROR_DEVICE_LOCKED);
    ASSERT_EQ(results[winner], TS770_ERROR_NONE);
    EXPECT_EQ(Record().state.syncDivider, divs[winner]);
    EXPECT_EQ(Record().regs.syncDiv, static_cast<uint32_t>(divs[winner]));
    ASSERT_EQ(inst.Writes(0x214).size(), 1u);
    EXPECT_EQ(inst.Writes(0x214)[0][0], divs[winner]);
    EXPECT_EQ(previous[refused], 0);
    EXPECT_STREQ(Record().state.lastErrorName, "NONE");
    EXPECT_STREQ(Record().state.lastFunctionName, "");
    EXPECT_EQ(Record().apiLock.load(), 0);
    EXPECT_EQ(Record().acqLock.load(), 0);
}

TEST_F(ApiLockTest, RefusalDoesNotWaitAndLeavesTheHoldersLock) {
    OpenDevice();
    MarkInitialised(MODE_HIST);
    Record().apiLock.store(1);
    int previous = 0;
    EXPECT_EQ(SampleSetter(kDev, 2, &previous), TS770_ERROR_DEVICE_LOCKED);
    EXPECT_EQ(Record().apiLock.load(), 1);
    EXPECT_EQ(SleepCount(), 0);
    EXPECT_EQ(adapter.CountCalls(sim::kSlotIsOpen), 0);
}

// First open of the process: the records become valid once, whichever threads race.
TEST(RecordValidationTest, RunsOnceEvenWhenThreadsRace) {
    EnsureRecordsValid();
    // A call in progress on device 3 holds its lock; later first-open attempts of other
    // threads must not make the record "valid" again (which would free that lock).
    g_devices[3].apiLock.store(1);
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i) threads.emplace_back([] { EnsureRecordsValid(); });
    for (std::thread& t : threads) t.join();
    EXPECT_EQ(g_devices[3].apiLock.load(), 1);
    g_devices[3].apiLock.store(0);
    for (const DeviceRecord& rec : g_devices) EXPECT_TRUE(GuardsIntact(rec));
}

TEST(RecordValidationTest, RecordsBeforeValidationRefuseWithInvalidMemory) {
    ResetRecordForTests(5);
    char text[16384];
    EXPECT_EQ(TS770_GetDebugInfo(5, text), TS770_ERROR_INVALID_MEMORY);
    MakeRecordValidForTests(5);
    EXPECT_EQ(TS770_GetDebugInfo(5, text), TS770_ERROR_NONE);
    ResetRecordForTests(5);
    MakeRecordValidForTests(5);
}

TEST(RecordValidationTest, DllLoadSetsEveryStateBlank) {
    g_devices[6].state.deviceState = STATE_STOPPED;
    InitialiseRecordsOnLoad();
    EXPECT_EQ(g_devices[6].state.deviceState, STATE_BLANK);
    EXPECT_TRUE(GuardsIntact(g_devices[6]));
}

}  // namespace
