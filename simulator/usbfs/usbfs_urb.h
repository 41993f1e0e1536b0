#pragma once
// The emulator's record of one URB a client submitted (private to usbfs_device*.cpp).

#include <sys/types.h>
#include <umockdev.h>

#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "usbfs_device.h"

namespace sim {

struct UsbfsDevice::Urb {
    UMockdevIoctlData* data = nullptr;  // the client's usbdevfs_urb, as umockdev resolved it
    Client* owner = nullptr;            // null once the client has gone
    uint64_t clientAddr = 0;            // the URB's address in the client
    uint64_t bufferAddr = 0;            // its buffer's address in the client
    uint8_t type = 0;
    uint8_t endpoint = 0;
    int length = 0;
    int actual = 0;
    int status = 0;
    bool inProcess = false;        // the client lives in this process: copy directly
    pid_t peer = 0;                // else its process, when its memory can be written
    bool direct = false;           // bulk-in bytes go into the peer's buffer as they come
    bool writeFailed = false;      // ... and some of them could not be written there
    bool inService = false;        // the streaming thread is filling it without the lock
    bool discardAsked = false;     // discarded while in service: complete when back
    Clock::time_point lastData{};  // when the device last had more than it gave
    std::vector<uint8_t> staging;  // bulk-in bytes waiting for the reap (unless direct)

    Urb() = default;
    Urb(const Urb&) = delete;
    Urb& operator=(const Urb&) = delete;
    ~Urb() {
        if (data != nullptr) g_object_unref(data);
    }
};

struct UsbfsDevice::Client {
    UMockdevIoctlClient* client = nullptr;  // a reference is held
    std::deque<UrbPtr> bulkIn;              // waiting for data, in submit order
    std::deque<UrbPtr> reapable;            // completed, in completion order
    pid_t peer = 0;                         // its process, when its memory can be written
    bool peerLooked = false;

    explicit Client(UMockdevIoctlClient* c) : client(c) { g_object_ref(client); }
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;
    ~Client() { g_object_unref(client); }
};

}  // namespace sim
