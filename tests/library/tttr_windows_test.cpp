// Windows builds: TS770_ReadFiFo probes the whole 4 MiB a read may deliver, and the
// filter rate reads probe their outputs. Runs under Wine in CI.
#include <gtest/gtest.h>
#include <windows.h>

#include "device_record.h"
#include "ts770lib.h"

namespace {

constexpr size_t kReadBytes = static_cast<size_t>(TTREADMAX) * 4;

// A writable area of 4 MiB plus a page, followed by a read-only page.
class TttrProbeTest : public ::testing::Test {
  protected:
    void SetUp() override {
        SYSTEM_INFO si;
        GetSystemInfo(&si);
        page_ = si.dwPageSize;
        size_ = kReadBytes + 2 * page_;
        base_ = static_cast<char*>(
            VirtualAlloc(nullptr, size_, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
        ASSERT_NE(base_, nullptr);
        DWORD old = 0;
        ASSERT_TRUE(VirtualProtect(base_ + size_ - page_, page_, PAGE_READONLY, &old));
        EnsureRecordsValid();
        ResetRecordForTests(kDev);
        MakeRecordValidForTests(kDev);
    }
    void TearDown() override { VirtualFree(base_, 0, MEM_RELEASE); }

    char* ReadOnly() { return base_ + size_ - page_; }
    template <class T>
    T* EndingBeforeReadOnly(size_t bytes) {
        return reinterpret_cast<T*>(ReadOnly() - bytes);
    }

    static constexpr int kDev = 6;  // valid record, never opened
    size_t page_ = 0, size_ = 0;
    char* base_ = nullptr;
};

TEST_F(TttrProbeTest, ReadFifoProbesTheLargestRead) {
    int n = 0;
    EXPECT_EQ(TS770_ERROR_INVALID_ARGUMENT_2,
              TS770_ReadFiFo(kDev, EndingBeforeReadOnly<unsigned>(kReadBytes - 4), &n));
    EXPECT_STREQ("TS770_ERROR_INVALID_ARGUMENT_2", g_devices[kDev].state.lastErrorName);
    EXPECT_EQ(TS770_ERROR_INVALID_ARGUMENT_3,
              TS770_ReadFiFo(kDev, EndingBeforeReadOnly<unsigned>(kReadBytes),
                             reinterpret_cast<int*>(ReadOnly())));
    // Past the probes: the device is not open.
    EXPECT_EQ(TS770_ERROR_DEVICE_NOT_OPEN,
              TS770_ReadFiFo(kDev, EndingBeforeReadOnly<unsigned>(kReadBytes), &n));
}

TEST_F(TttrProbeTest, FilterRatesProbeEveryChannel) {
    g_devices[kDev].state.inputChannels = 2;
    int sync = 0;
    EXPECT_EQ(TS770_ERROR_INVALID_ARGUMENT_2,
              TS770_GetFilterInputRates(kDev, reinterpret_cast<int*>(ReadOnly()),
                                        EndingBeforeReadOnly<int>(8)));
    EXPECT_EQ(TS770_ERROR_INVALID_ARGUMENT_3,
              TS770_GetFilterOutputRates(kDev, &sync, EndingBeforeReadOnly<int>(4)));
    EXPECT_EQ(TS770_ERROR_DEVICE_NOT_OPEN,
              TS770_GetFilterOutputRates(kDev, &sync, EndingBeforeReadOnly<int>(8)));
}

}  // namespace
