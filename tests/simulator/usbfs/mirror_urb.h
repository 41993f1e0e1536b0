#pragma once
// A bulk-in URB laid out byte for byte the same by two processes at the same address
// (the test and its helper), with its buffer behind it: as after a fork, or as two
// processes whose allocators place blocks at the same addresses.

#include <linux/usbdevice_fs.h>

#include <cstddef>
#include <cstring>

namespace usbemu_test {

constexpr size_t kMirrorBufferOffset = 4096;

inline size_t MirrorBytes(int length) { return kMirrorBufferOffset + static_cast<size_t>(length); }

// Writes the URB at `at` (mapped for MirrorBytes(length)); its buffer follows it.
inline usbdevfs_urb* LayOutMirrorUrb(void* at, int length) {
    auto* urb = static_cast<usbdevfs_urb*>(at);
    std::memset(urb, 0, sizeof *urb);
    urb->type = USBDEVFS_URB_TYPE_BULK;
    urb->endpoint = 0x81;
    urb->buffer = static_cast<unsigned char*>(at) + kMirrorBufferOffset;
    urb->buffer_length = length;
    return urb;
}

}  // namespace usbemu_test
