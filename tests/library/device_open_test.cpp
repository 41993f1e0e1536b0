// TS770_OpenDevice and TS770_CloseDevice against the simulated instrument.

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "product_ids.h"
#include "tessarin_fixture.h"

namespace {

class OpenDevice : public TessarinFixture {};

// The serial buffer starts full of 'x' with no terminator, so the EXPECT_STREQ below passes only
// if the call wrote all seven characters of "1000001" and a NUL into the 8 bytes.
TEST_F(OpenDevice, OpensAndReportsTheSerial) {
    char serial[8] = {'x', 'x', 'x', 'x', 'x', 'x', 'x', 'x'};
    ASSERT_EQ(TS770_ERROR_NONE, TS770_OpenDevice(kDev, serial));
    EXPECT_STREQ("1000001", serial);
    EXPECT_TRUE(adapter.IsOpen(kDev));
    EXPECT_EQ(STATE_OPENED, Record().state.deviceState);
    EXPECT_EQ(kDev, Record().deviceIndex);

    // The open slot is the first transport call, and its arguments are 0 followed by the vendor
    // and product ids; the driver version is then read exactly once.
    const std::vector<sim::SlotCall> calls = adapter.Calls();
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(sim::kSlotOpenDevice, calls[0].slot);
    EXPECT_EQ((std::vector<int64_t>{0, product::kVendorId, product::kProductId}), calls[0].args);
    EXPECT_EQ(1, adapter.CountCalls(sim::kSlotGetDriverVersion, kDev));
}

// The flag is left as it was and no vendor requests go out, so opening sends no initialisation
// traffic and does not reset state from an earlier use.
TEST_F(OpenDevice, DoesNotInitialise) {
    Record().initialised = 1;  // from an earlier use of the record
    ASSERT_EQ(TS770_ERROR_NONE, Open());
    EXPECT_EQ(1, Record().initialised);
    EXPECT_EQ(0, adapter.CountCalls(sim::kSlotVendorRequest));
}

// Index 8 and -1 are both outside the accepted range, and a null serial pointer is reported as
// argument 2. The error and function names are stored as text, and none of these calls reaches the
// transport.
TEST_F(OpenDevice, ArgumentChecks) {
    char serial[8];
    EXPECT_EQ(TS770_ERROR_INVALID_ARGUMENT_1, TS770_OpenDevice(8, serial));
    EXPECT_EQ(TS770_ERROR_INVALID_ARGUMENT_1, TS770_OpenDevice(-1, serial));
    EXPECT_EQ(TS770_ERROR_INVALID_ARGUMENT_2, TS770_OpenDevice(kDev, nullptr));
    EXPECT_EQ("TS770_ERROR_INVALID_ARGUMENT_2", LastError());
    EXPECT_EQ("TS770_OpenDevice", LastFunction());
    EXPECT_EQ(0, adapter.CountCalls(sim::kSlotOpenDevice));
}

// A zero tail guard gives an invalid-memory error. With the guard restored, an API lock held
// elsewhere gives device-locked, and the lock stays at 1, so open does not clear a lock it did not
// take.
TEST_F(OpenDevice, DamagedGuardAndHeldLock) {
    Record().tailGuard = 0;
    EXPECT_EQ(TS770_ERROR_INVALID_MEMORY, Open());
    Record().tailGuard = kGuardWord;
    Record().apiLock = 1;
    EXPECT_EQ(TS770_ERROR_DEVICE_LOCKED, Open());
    EXPECT_EQ(1, Record().apiLock.load());
    EXPECT_EQ(0, adapter.CountCalls(sim::kSlotOpenDevice));
}

// Names the transport slot to fail, the raw result it returns, and the library code that open must
// report for it.
struct OpenFailure {
    int slot;
    int result;
    int expected;
};

class OpenFailures : public TessarinFixture, public ::testing::WithParamInterface<OpenFailure> {};

// Whatever the failure, open must release the API lock, leave the record blank and record itself
// as the failing function.
TEST_P(OpenFailures, MapToLibraryCodesAndReleaseTheLock) {
    adapter.FailSlot(GetParam().slot, kDev, GetParam().result);
    EXPECT_EQ(GetParam().expected, Open());
    EXPECT_EQ(0, Record().apiLock.load());
    EXPECT_EQ(STATE_BLANK, Record().state.deviceState);
    EXPECT_EQ("TS770_OpenDevice", LastFunction());
}

// Busy keeps its own code, while no device, init failure and filter mismatch all collapse to a
// single open failure. A failed driver version read has a separate code.
INSTANTIATE_TEST_SUITE_P(
    Results, OpenFailures,
    ::testing::Values(
        OpenFailure{sim::kSlotOpenDevice, kUsbDeviceBusy, TS770_ERROR_DEVICE_BUSY},
        OpenFailure{sim::kSlotOpenDevice, kUsbNoDevice, TS770_ERROR_DEVICE_OPEN_FAIL},
        OpenFailure{sim::kSlotOpenDevice, kUsbInitFail, TS770_ERROR_DEVICE_OPEN_FAIL},
        OpenFailure{sim::kSlotOpenDevice, kUsbFilterMismatch, TS770_ERROR_DEVICE_OPEN_FAIL},
        OpenFailure{sim::kSlotGetDriverVersion, kUsbNotOpen, TS770_ERROR_USB_GETDRIVERVER_FAIL}));

// No simulated instrument sits at index 1, and the error name is written into that index's record.
TEST_F(OpenDevice, NoInstrumentAtTheIndex) {
    EXPECT_EQ(TS770_ERROR_DEVICE_OPEN_FAIL, Open(1));
    EXPECT_EQ("TS770_ERROR_DEVICE_OPEN_FAIL", std::string(Record(1).state.lastErrorName));
}

// The driver version read fails after the transport has opened, and the transport is not closed
// again. A second open still succeeds, fills the serial and marks the record opened.
TEST_F(OpenDevice, FailureAfterTheTransportOpenLeavesItOpenAndTheNextOpenSucceeds) {
    adapter.FailSlot(sim::kSlotGetDriverVersion, kDev, kUsbNotOpen);
    ASSERT_EQ(TS770_ERROR_USB_GETDRIVERVER_FAIL, Open());
    EXPECT_TRUE(adapter.IsOpen(kDev));
    char serial[8] = {};
    EXPECT_EQ(TS770_ERROR_NONE, TS770_OpenDevice(kDev, serial));  // -202: already open
    EXPECT_STREQ("1000001", serial);
    EXPECT_EQ(STATE_OPENED, Record().state.deviceState);
}

// The setup below makes the record look as if a measurement is running. Reopening must return the
// serial yet leave the acquisition lock, thread state and started state untouched, and it must
// release the API lock.
TEST_F(OpenDevice, ReopenRefreshesTheSerialButLeavesARunningMeasurementAlone) {
    ASSERT_EQ(TS770_ERROR_NONE, Open());
    // A histogramming thread runs and holds the acquisition lock.
    Record().state.deviceState = STATE_STARTED;
    Record().threadState = 1;
    Record().acqLock = 1;
    char serial[8] = {};
    EXPECT_EQ(TS770_ERROR_NONE, TS770_OpenDevice(kDev, serial));
    EXPECT_STREQ("1000001", serial);
    EXPECT_EQ(1, Record().acqLock.load());
    EXPECT_EQ(1, Record().threadState.load());
    EXPECT_EQ(STATE_STARTED, Record().state.deviceState);
    EXPECT_EQ(0, Record().apiLock.load());
    // These are reset by hand because the reopen left them set.
    Record().threadState = 0;
    Record().acqLock = 0;
}

// Here the record says closed while the transport is still open, and opening again sets the record
// back to opened.
TEST_F(OpenDevice, ReopenOfAClosedRecordMarksItOpened) {
    ASSERT_EQ(TS770_ERROR_NONE, Open());
    Record().state.deviceState = STATE_CLOSED;  // closed in the record, open in transport
    ASSERT_EQ(TS770_ERROR_NONE, Open());
    EXPECT_EQ(STATE_OPENED, Record().state.deviceState);
}

// A 16-character device serial is cut to seven characters plus a NUL at index 7. The '#' fill
// shows whether anything was written past the eighth byte.
TEST_F(OpenDevice, LongDeviceSerialIsCutAndTerminated) {
    device.SetUsbSerial("ABCDEFGHIJKLMNOP");
    char buffer[16];
    std::memset(buffer, '#', sizeof buffer);
    ASSERT_EQ(TS770_ERROR_NONE, TS770_OpenDevice(kDev, buffer));
    EXPECT_STREQ("ABCDEFG", buffer);
    EXPECT_EQ('#', buffer[8]);  // nothing beyond the 8 bytes
}

#ifdef _WIN32
// On Windows builds this driver version is refused and the record stays blank. With the host flag
// set, the same version is accepted.
TEST_F(OpenDevice, WindowsBuildsInsistOnDriverMajorOne) {
    adapter.SetDriverVersion(kDev, 0x02000000);
    EXPECT_EQ(TS770_ERROR_USB_DRIVERVER_MISMATCH, Open());
    EXPECT_EQ(STATE_BLANK, Record().state.deviceState);
    adapter.SetHostFlag(true);  // served by the Wine host module: no check
    EXPECT_EQ(TS770_ERROR_NONE, Open());
    adapter.SetHostFlag(false);
}
#else
// On other builds the same version that Windows refuses opens without error.
TEST_F(OpenDevice, LinuxBuildHasNoDriverVersionCheck) {
    adapter.SetDriverVersion(kDev, 0x02000000);
    EXPECT_EQ(TS770_ERROR_NONE, Open());
}
#endif

class CloseDevice : public TessarinFixture {};

// Closing an open, initialised device closes the transport, marks the record closed, clears the
// initialised flag and releases the lock. After that, calls that need an open device report
// not-open.
TEST_F(CloseDevice, ClosesAndClearsTheInitialisedFlag) {
    ASSERT_EQ(TS770_ERROR_NONE, OpenAndInit());
    ASSERT_EQ(1, Record().initialised);
    EXPECT_EQ(TS770_ERROR_NONE, TS770_CloseDevice(kDev));
    EXPECT_FALSE(adapter.IsOpen(kDev));
    EXPECT_EQ(STATE_CLOSED, Record().state.deviceState);
    EXPECT_EQ(0, Record().initialised);
    EXPECT_EQ(0, Record().apiLock.load());
    char serial[8];
    EXPECT_EQ(TS770_ERROR_DEVICE_NOT_OPEN, TS770_GetSerialNumber(kDev, serial));
}

// Close checks only the index and the lock. A never-opened index 3 closes without error and a
// zeroed head guard is ignored, but a held lock refuses the call and leaves the initialised flag
// alone.
TEST_F(CloseDevice, RefusesOnlyABadIndexAndAHeldLock) {
    EXPECT_EQ(TS770_ERROR_INVALID_ARGUMENT_1, TS770_CloseDevice(8));
    EXPECT_EQ(TS770_ERROR_NONE, TS770_CloseDevice(3));  // never opened
    Record().headGuard = 0;                             // no guard check
    EXPECT_EQ(TS770_ERROR_NONE, TS770_CloseDevice(kDev));
    Record().headGuard = kGuardWord;
    Record().apiLock = 1;
    Record().initialised = 1;
    EXPECT_EQ(TS770_ERROR_DEVICE_LOCKED, TS770_CloseDevice(kDev));
    EXPECT_EQ(1, Record().initialised);
    // Released by hand because the refused close did not touch it.
    Record().apiLock = 0;
}

// A thread that never ends (state 1 with nothing behind it): the stop gives up after its
// waits, and the transport the thread would read from stays open.
TEST_F(CloseDevice, ThreadThatDoesNotStopKeepsTheTransportOpen) {
    ASSERT_EQ(TS770_ERROR_NONE, OpenAndInit());
    Record().threadState.store(1);
    // Close fails with the thread-state code before calling the transport's close slot. The record
    // stays initialised, and the API lock is still released.
    EXPECT_EQ(TS770_ERROR_THREADSTATE_FAIL, TS770_CloseDevice(kDev));
    EXPECT_TRUE(adapter.IsOpen(kDev));
    EXPECT_EQ(0, adapter.CountCalls(sim::kSlotCloseDevice));
    EXPECT_EQ(1, Record().initialised);
    EXPECT_EQ("TS770_ERROR_THREADSTATE_FAIL", LastError());
    EXPECT_EQ("TS770_CloseDevice", LastFunction());
    EXPECT_EQ(0, Record().apiLock.load());

    Record().threadState.store(0);  // the thread ended after all
    // Once the thread state is clear, the same close goes through and closes the transport.
    EXPECT_EQ(TS770_ERROR_NONE, TS770_CloseDevice(kDev));
    EXPECT_FALSE(adapter.IsOpen(kDev));
}

// A transport failure during close is not passed on, and the record is still marked closed.
TEST_F(CloseDevice, IgnoresTheTransportResult) {
    ASSERT_EQ(TS770_ERROR_NONE, Open());
    adapter.FailSlot(sim::kSlotCloseDevice, kDev, kUsbTransferFail);
    EXPECT_EQ(TS770_ERROR_NONE, TS770_CloseDevice(kDev));
    EXPECT_EQ(STATE_CLOSED, Record().state.deviceState);
}

}  // namespace
