// The library on the Windows back-end over simulated instruments: opening, the busy
// mutex, and a time-tagged measurement read through the double-buffered stream.

#include <gtest/gtest.h>

#include <vector>

#include "kit_instrument.h"
#include "product_ids.h"
#include "ts770lib.h"

namespace {

// The kit lists first (serial 1000001, address 1) and then second (serial 1000002, address 3), and
// the scope closes every index and restores g_transport after each test.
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
    // Opening an index that is already open returns success and fills the serial again.
    ASSERT_EQ(TS770_ERROR_NONE, TS770_OpenDevice(0, serial)) << "an open index is success";
    EXPECT_STREQ("1000001", serial);

    // The name is derived from the driver name and the serial, so holding it in FakeSystem acts as
    // another process owning that instrument.
    const std::string secondMutex =
        winbackend::UsbBackend::BusyMutexName(product::kDriverName, "1000002");
    system.HoldElsewhere(secondMutex);
    EXPECT_EQ(TS770_ERROR_DEVICE_BUSY, TS770_OpenDevice(2, serial));
    system.ReleaseElsewhere(secondMutex);
    // The index selects by USB address, so index 1 looks for address 2, where no instrument is
    // attached.
    EXPECT_EQ(TS770_ERROR_DEVICE_OPEN_FAIL, TS770_OpenDevice(1, serial)) << "nothing at address 2";
    ASSERT_EQ(TS770_ERROR_NONE, TS770_OpenDevice(2, serial)) << "the instrument at address 3";
    EXPECT_STREQ("1000002", serial);
    EXPECT_EQ(TS770_ERROR_NONE, TS770_CloseDevice(0));
    // Closing destroys the lock, whose destructor takes its name out of FakeSystem.
    EXPECT_FALSE(
        system.Held(winbackend::UsbBackend::BusyMutexName(product::kDriverName, "1000001")));
}

// Every documented route installs WinUSB for the instrument: the open accepts the
// device whatever version the installed package carries (the information texts show
// that version), and refuses only a device whose installation the system cannot tell.
TEST_F(LibraryOverBackend, EveryWinUsbPackageVersionOpens) {
    // The version values are those the kit reports, and only driverKnown decides whether the open
    // succeeds.
    const struct {
        const char* route;
        bool known;
        uint32_t package;  // the package's version as the kit reads it
    } cases[] = {
        {"our INF, DriverVer 1.0.0.0", true, 0x01000000u},
        {"our INF, DriverVer 1.2.3.4", true, 0x01020304u},
        {"Windows' winusb.inf 10.0.19041.1 (OS descriptors)", true, 0x0A00FF01u},
        {"Windows' winusb.inf 10.0.22621.2506", true, 0x0A00FFFFu},
        {"a later package 2.0.0.0", true, 0x02000000u},
        {"a package of version 0.0.0.0", true, 0u},
    };
    char serial[8] = {};
    for (const auto& c : cases) {
        first.kitDevice->driverKnown = c.known;
        first.kitDevice->driverVersion = c.package;
        EXPECT_EQ(TS770_ERROR_NONE, TS770_OpenDevice(0, serial)) << c.route;
        EXPECT_EQ(TS770_ERROR_NONE, TS770_Initialize(0, MODE_HIST, REFSRC_INTERNAL)) << c.route;
        // Each case opens, initializes and closes, so the next case reads the driver version again
        // on a fresh open.
        ASSERT_EQ(TS770_ERROR_NONE, TS770_CloseDevice(0));
    }
    first.kitDevice->driverKnown = false;
    // driverKnown false makes the open fail; the close after it must still return success.
    EXPECT_EQ(TS770_ERROR_USB_GETDRIVERVER_FAIL, TS770_OpenDevice(0, serial))
        << "an installation the system cannot tell";
    ASSERT_EQ(TS770_ERROR_NONE, TS770_CloseDevice(0));
}

TEST_F(LibraryOverBackend, T2MeasurementThroughTheStream) {
    char serial[8] = {};
    ASSERT_EQ(TS770_ERROR_NONE, TS770_OpenDevice(0, serial));
    ASSERT_EQ(TS770_ERROR_NONE, TS770_Initialize(0, MODE_T2, REFSRC_INTERNAL));
    ASSERT_EQ(TS770_ERROR_NONE, TS770_StartMeas(0, 50));
    // Two queued transfers are the two halves of the double-buffered stream.
    EXPECT_EQ(2, first.kitDevice->liveTransfers.load()) << "streaming started";
    std::vector<unsigned> records(TTREADMAX);
    long long total = 0;
    int over = 0;
    // At most 10000 reads, so a measurement that never signals its end fails the check below
    // instead of hanging.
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
    // Zero live transfers shows that every queued transfer was finished and destroyed by stop and
    // close.
    EXPECT_EQ(0, first.kitDevice->liveTransfers.load()) << "close collected the transfers";
}

}  // namespace
