// The library on the Windows back-end over simulated instruments: opening, the busy
// mutex, and a time-tagged measurement read through the double-buffered stream.

#include <gtest/gtest.h>

#include <vector>

#include "kit_instrument.h"
#include "product_ids.h"
#include "ts770lib.h"

namespace {

class LibraryOverBackend : public ::testing::Test {
  protected:
    winbackend::fake::FakeKit kit;
    winbackend::fake::FakeSystem system;
    KitInstrument first{kit, 1000001, 1};
    KitInstrument second{kit, 1000002, 3};
    winbackend::UsbBackend backend{kit, system};
    BackendTransportScope scope{backend};
};

TEST_F(LibraryOverBackend, OpenTwoInstrumentsAndTheBusyMutex) {
    char serial[8] = {};
    ASSERT_EQ(TS770_ERROR_NONE, TS770_OpenDevice(0, serial));
    EXPECT_STREQ("1000001", serial);
    ASSERT_EQ(TS770_ERROR_NONE, TS770_OpenDevice(0, serial)) << "an open index is success";
    EXPECT_STREQ("1000001", serial);

    const std::string secondMutex =
        winbackend::UsbBackend::BusyMutexName(product::kDriverName, "1000002");
    system.HoldElsewhere(secondMutex);
    EXPECT_EQ(TS770_ERROR_DEVICE_BUSY, TS770_OpenDevice(2, serial));
    system.ReleaseElsewhere(secondMutex);
    EXPECT_EQ(TS770_ERROR_DEVICE_OPEN_FAIL, TS770_OpenDevice(1, serial)) << "nothing at address 2";
    ASSERT_EQ(TS770_ERROR_NONE, TS770_OpenDevice(2, serial)) << "the instrument at address 3";
    EXPECT_STREQ("1000002", serial);
    EXPECT_EQ(TS770_ERROR_NONE, TS770_CloseDevice(0));
    EXPECT_FALSE(
        system.Held(winbackend::UsbBackend::BusyMutexName(product::kDriverName, "1000001")));
}

// The version of the driver installed for the instrument is what the library checks.
TEST_F(LibraryOverBackend, InstalledDriverVersionIsChecked) {
    char serial[8] = {};
    first.kitDevice->driverKnown = false;
    EXPECT_EQ(TS770_ERROR_USB_GETDRIVERVER_FAIL, TS770_OpenDevice(0, serial));
    ASSERT_EQ(TS770_ERROR_NONE, TS770_CloseDevice(0));
    first.kitDevice->driverKnown = true;
    first.kitDevice->driverVersion = 0x02000000;
#ifdef _WIN32
    EXPECT_EQ(TS770_ERROR_USB_DRIVERVER_MISMATCH, TS770_OpenDevice(0, serial));
#else
    EXPECT_EQ(TS770_ERROR_NONE, TS770_OpenDevice(0, serial)) << "the Linux build checks none";
#endif
    ASSERT_EQ(TS770_ERROR_NONE, TS770_CloseDevice(0));
    first.kitDevice->driverVersion = 0x01000000;
    EXPECT_EQ(TS770_ERROR_NONE, TS770_OpenDevice(0, serial));
}

TEST_F(LibraryOverBackend, T2MeasurementThroughTheStream) {
    char serial[8] = {};
    ASSERT_EQ(TS770_ERROR_NONE, TS770_OpenDevice(0, serial));
    ASSERT_EQ(TS770_ERROR_NONE, TS770_Initialize(0, MODE_T2, REFSRC_INTERNAL));
    ASSERT_EQ(TS770_ERROR_NONE, TS770_StartMeas(0, 50));
    EXPECT_EQ(2, first.kitDevice->liveTransfers.load()) << "streaming started";
    std::vector<unsigned> records(TTREADMAX);
    long long total = 0;
    int over = 0;
    for (int i = 0; i < 10000 && over == 0; ++i) {
        int got = -1;
        ASSERT_EQ(TS770_ERROR_NONE, TS770_ReadFiFo(0, records.data(), &got));
        ASSERT_GE(got, 0);
        total += got;
        ASSERT_EQ(TS770_ERROR_NONE, TS770_CTCStatus(0, &over));
    }
    EXPECT_EQ(1, over);
    EXPECT_GT(total, 0);
    ASSERT_EQ(TS770_ERROR_NONE, TS770_StopMeas(0));
    ASSERT_EQ(TS770_ERROR_NONE, TS770_CloseDevice(0));
    EXPECT_EQ(0, first.kitDevice->liveTransfers.load()) << "close collected the transfers";
}

}  // namespace
