// Where bulk-in records go: into the buffer of the process that submitted the transfer,
// never into this process's memory because it happens to hold the same bytes at the
// transfer's address (after a fork, or where allocators place blocks at fixed
// addresses, as AddressSanitizer's do in the emulator and its client alike).

#include <sys/mman.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "libusb_fixture.h"
#include "mirror_urb.h"

#ifndef USBEMU_MIRROR_URB_HELPER
#error "USBEMU_MIRROR_URB_HELPER: path of the helper program"
#endif

namespace usbemu_test {
namespace {

constexpr int kLength = 256 * 1024;
constexpr int kAddressTaken = 5;

// Runs the helper with the bus's environment for child processes; its exit code.
int RunMirrorHelper(const std::string& node, const void* address) {
    char addressText[32];
    std::snprintf(addressText, sizeof addressText, "%llx",
                  static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(address)));
    return RunChild({USBEMU_MIRROR_URB_HELPER, node, addressText, std::to_string(kLength)});
}

class UrbLocation : public LibusbTest {};

TEST_F(UrbLocation, RecordsGoToTheSubmitterThoughThisProcessHoldsTheSameURB) {
    auto fake = PlugFake();
    fake->AddRecords(kLength / 4);
    const int bus = Bus().BusNumber(plugged_.back());
    char node[64];
    std::snprintf(node, sizeof node, "/dev/bus/usb/%03d/%03d", bus,
                  sim::EmulatedUsbBus::DeviceAddress());
    // This process lays the same URB out at the address the helper will use.
    const size_t bytes = MirrorBytes(kLength);
    void* mirror = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(MAP_FAILED, mirror);
    usbdevfs_urb* urb = LayOutMirrorUrb(mirror, kLength);
    std::memset(urb->buffer, 0xEE, kLength);

    const int helper = RunMirrorHelper(node, mirror);
    if (helper == kAddressTaken) {
        munmap(mirror, bytes);
        GTEST_SKIP() << "the address is taken in the helper";
    }
    EXPECT_EQ(0, helper) << "the helper's buffer lacks the records (exit code)";
    const std::vector<unsigned char> untouched(kLength, 0xEE);
    EXPECT_EQ(0, std::memcmp(untouched.data(), urb->buffer, kLength))
        << "the records were written into this process's memory";
    munmap(mirror, bytes);
}

}  // namespace
}  // namespace usbemu_test
