// A second process for the emulator's tests: submits one bulk-in URB through usbfs at
// a given address (see mirror_urb.h), reaps it and checks that the counter stream's
// first records arrived in its own buffer.
//   usbemu_mirror_urb_helper NODE ADDRESS LENGTH
// Exit codes: 0 the records are here, 3 the node would not open or claim, 4 the URB
// failed or its buffer does not hold them, 5 the address is taken in this process.

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "mirror_urb.h"

namespace {

bool HoldsCounterRun(const unsigned char* bytes, int length) {
    for (int i = 0; i < length / 4; ++i) {
        uint32_t v;
        std::memcpy(&v, bytes + 4 * i, 4);
        if (v != static_cast<uint32_t>(i)) return false;
    }
    return true;
}

int Run(const char* node, void* address, int length) {
    void* at = mmap(address, usbemu_test::MirrorBytes(length), PROT_READ | PROT_WRITE,
                    MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED_NOREPLACE, -1, 0);
    if (at != address) return 5;
    usbdevfs_urb* urb = usbemu_test::LayOutMirrorUrb(at, length);
    const int fd = open(node, O_RDWR | O_CLOEXEC);
    unsigned int interface = 0;
    if (fd < 0 || ioctl(fd, USBDEVFS_CLAIMINTERFACE, &interface) != 0) return 3;
    if (ioctl(fd, USBDEVFS_SUBMITURB, urb) != 0) return 4;
    void* reaped = nullptr;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (ioctl(fd, USBDEVFS_REAPURBNDELAY, &reaped) != 0) {
        if (std::chrono::steady_clock::now() > end) return 4;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    close(fd);
    const bool whole = reaped == urb && urb->status == 0 && urb->actual_length == length;
    return whole && HoldsCounterRun(static_cast<const unsigned char*>(urb->buffer), length) ? 0 : 4;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) return 64;
    void* address = reinterpret_cast<void*>(std::strtoull(argv[2], nullptr, 16));
    return Run(argv[1], address, std::atoi(argv[3]));
}
