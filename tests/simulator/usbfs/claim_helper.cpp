// A second process for the emulator's tests: opens the emulated instrument on bus
// argv[1] through libusb, claims interface 0 and, with argv[2] given, reads that many
// bytes of the counter stream. Prints the serial number string. Exit codes: 0 claimed (and read a
// gap-free counter run), 2 busy, 3 not found or not opened, 4 a read failed or the run has a gap.

#include <libusb-1.0/libusb.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

int ReadCounterRun(libusb_device_handle* h, int bytes) {
    std::vector<uint8_t> buffer(static_cast<size_t>(bytes));
    int done = 0;
    while (done < bytes) {
        int actual = 0;
        if (libusb_bulk_transfer(h, 0x81, buffer.data() + done, bytes - done, &actual, 5000) != 0) {
            return 4;
        }
        done += actual;
    }
    uint32_t first;
    std::memcpy(&first, buffer.data(), 4);
    for (int i = 1; i < bytes / 4; ++i) {
        uint32_t v;
        std::memcpy(&v, buffer.data() + 4 * i, 4);
        if (v != first + static_cast<uint32_t>(i)) return 4;
    }
    return 0;
}

int Run(libusb_context* ctx, int bus, int bytes) {
    libusb_device** list = nullptr;
    const ssize_t n = libusb_get_device_list(ctx, &list);
    libusb_device_handle* h = nullptr;
    for (ssize_t i = 0; i < n && h == nullptr; ++i) {
        if (libusb_get_bus_number(list[i]) == bus && libusb_get_device_address(list[i]) == 2) {
            if (libusb_open(list[i], &h) != 0) h = nullptr;
        }
    }
    libusb_free_device_list(list, 1);
    if (h == nullptr) return 3;
    libusb_device_descriptor dd;
    unsigned char serial[64] = {};
    if (libusb_get_device_descriptor(libusb_get_device(h), &dd) == 0 &&
        libusb_get_string_descriptor_ascii(h, dd.iSerialNumber, serial, sizeof serial) > 0) {
        std::printf("serial=%s\n", reinterpret_cast<char*>(serial));
    }
    const int claim = libusb_claim_interface(h, 0);
    int result = claim == 0 ? 0 : claim == LIBUSB_ERROR_BUSY ? 2 : 3;
    if (claim == 0 && bytes > 0) result = ReadCounterRun(h, bytes);
    if (claim == 0) libusb_release_interface(h, 0);
    libusb_close(h);
    return result;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return 64;
    libusb_context* ctx = nullptr;
    if (libusb_init(&ctx) != 0) return 3;
    const int result = Run(ctx, std::atoi(argv[1]), argc > 2 ? std::atoi(argv[2]) : 0);
    libusb_exit(ctx);
    return result;
}
