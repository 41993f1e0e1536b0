// Interface claims are exclusive per open file, as usbfs makes them: a second handle in
// this process or another process gets "busy" until the first lets go.

#include <string>

#include "libusb_fixture.h"

#ifndef USBEMU_CLAIM_HELPER
#error "USBEMU_CLAIM_HELPER: path of the helper program"
#endif

namespace usbemu_test {
namespace {

// Runs the helper with the bus's environment for child processes; its exit code.
int RunHelper(int bus, int bytes) {
    return RunChild({USBEMU_CLAIM_HELPER, std::to_string(bus), std::to_string(bytes)});
}

class Claim : public LibusbTest {};

TEST_F(Claim, SecondHandleIsBusyUntilTheFirstReleases) {
    PlugFake();
    libusb_device_handle* first = Open(plugged_.back());
    libusb_device_handle* second = Open(plugged_.back());
    ASSERT_NE(nullptr, first);
    ASSERT_NE(nullptr, second);
    ASSERT_EQ(0, libusb_claim_interface(first, 0));
    EXPECT_EQ(0, libusb_claim_interface(first, 0));  // again by its holder: fine
    EXPECT_EQ(LIBUSB_ERROR_BUSY, libusb_claim_interface(second, 0));
    ASSERT_EQ(0, libusb_release_interface(first, 0));
    EXPECT_EQ(0, libusb_claim_interface(second, 0));
    EXPECT_EQ(LIBUSB_ERROR_NOT_FOUND, libusb_claim_interface(second, 1));
}

TEST_F(Claim, ClosingTheHolderFreesTheInterface) {
    PlugFake();
    libusb_device_handle* first = Open(plugged_.back());
    ASSERT_NE(nullptr, first);
    ASSERT_EQ(0, libusb_claim_interface(first, 0));
    libusb_close(first);  // without a release, as a crashed program would
    handles_.erase(handles_.begin());
    libusb_device_handle* second = Open(plugged_.back());
    ASSERT_NE(nullptr, second);
    EXPECT_EQ(0, libusb_claim_interface(second, 0));
}

TEST_F(Claim, AnotherProcessIsBusyWhileThisOneHoldsTheClaim) {
    auto fake = PlugFake();
    const int bus = Bus().BusNumber(plugged_.back());
    libusb_device_handle* h = Open(plugged_.back());
    ASSERT_NE(nullptr, h);
    ASSERT_EQ(0, libusb_claim_interface(h, 0));
    EXPECT_EQ(2, RunHelper(bus, 0));
    ASSERT_EQ(0, libusb_release_interface(h, 0));
    // now the other process claims it and streams through umockdev's copy protocol
    fake->AddRecords(FakeInstrument::kUnlimited);
    EXPECT_EQ(0, RunHelper(bus, 3 * 1024 * 1024));
}

}  // namespace
}  // namespace usbemu_test
