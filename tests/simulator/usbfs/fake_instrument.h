/*
 * Models a small USB device whose state is a 4096-byte register array, a 32-bit counter and a
 * record budget, all guarded by mutex_; only the connected flag is atomic and read without the
 * lock. Control requests copy between the host's buffer and the registers at offset `value`, while
 * BulkIn writes consecutive counter values as four-byte records. Since budget_ starts at zero, a
 * test calls AddRecords before the stream yields anything, and FailBulkIn makes the next reads
 * fail without using budget or counter.
 */
#pragma once
// A small stand-in device for the emulator's own tests: vendor request 0xE3 reads and
// writes a register file, and the bulk-in endpoint streams a 32-bit counter (one record
// per value) from a budget the test sets.

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>
#include <vector>

#include "usb_device_model.h"

namespace usbemu_test {

class FakeInstrument : public sim::UsbDeviceModel {
  public:
    static constexpr long kUnlimited = -1;

    explicit FakeInstrument(std::string serial, uint16_t bulkMaxPacket = 1024)
        : registers_(4096, 0) {
        identity_.vendorId = 0x7770;
        identity_.productId = 0x0770;
        identity_.bcdDevice = 0x011E;
        identity_.bulkMaxPacket = bulkMaxPacket;
        identity_.manufacturer = "Usbemu Test";
        identity_.product = "Counter Box";
        identity_.serial = std::move(serial);
    }

    sim::UsbIdentity Identity() const override { return identity_; }

    int ControlIn(uint8_t request, uint16_t value, uint16_t, uint8_t* data,
                  uint16_t length) override {
        std::lock_guard<std::mutex> lock(mutex_);
        // The sum is computed as int, so it cannot wrap: value 4092 with length 4 reaches 4096 and
        // passes, 4093 with length 4 is refused with -1, as is any request other than 0xE3.
        if (request != 0xE3 || value + length > registers_.size()) return -1;
        std::memcpy(data, registers_.data() + value, length);
        return length;
    }
    int ControlOut(uint8_t request, uint16_t value, uint16_t, const uint8_t* data,
                   uint16_t length) override {
        std::lock_guard<std::mutex> lock(mutex_);
        if (request != 0xE3 || value + length > registers_.size()) return -1;
        std::memcpy(registers_.data() + value, data, length);
        return length;
    }

    long BulkIn(uint8_t* data, size_t capacity) override {
        std::lock_guard<std::mutex> lock(mutex_);
        if (failNext_ > 0) {
            --failNext_;
            return -1;
        }
        // Only whole records go: a capacity of 1023 gives 255 records, 1020 bytes, and the rest of
        // the buffer is left as it was.
        size_t records = capacity / 4;
        if (budget_ != kUnlimited)
            records = std::min<size_t>(records, static_cast<size_t>(budget_));
        for (size_t i = 0; i < records; ++i) {
            const uint32_t v = next_++;
            std::memcpy(data + 4 * i, &v, 4);
        }
        if (budget_ != kUnlimited) budget_ -= static_cast<long>(records);
        return static_cast<long>(records * 4);
    }

    bool Connected() const override { return connected_.load(); }

    // Records the stream may deliver from now on (kUnlimited: any number).
    void AddRecords(long records) {
        std::lock_guard<std::mutex> lock(mutex_);
        // kUnlimited on either side makes the new value `records`: 100 left plus 50 gives 150, but
        // adding 50 to an unlimited budget limits it to 50.
        budget_ = records == kUnlimited || budget_ == kUnlimited ? records : budget_ + records;
    }
    void FailBulkIn(int times) {
        std::lock_guard<std::mutex> lock(mutex_);
        failNext_ = times;
    }
    void Disconnect() { connected_.store(false); }
    void Reconnect() { connected_.store(true); }
    uint32_t Register32(uint16_t address) {
        std::lock_guard<std::mutex> lock(mutex_);
        uint32_t v;
        std::memcpy(&v, registers_.data() + address, 4);
        return v;
    }

  private:
    sim::UsbIdentity identity_;
    std::mutex mutex_;
    std::vector<uint8_t> registers_;
    long budget_ = 0;
    uint32_t next_ = 0;
    int failNext_ = 0;
    std::atomic<bool> connected_{true};
};

}  // namespace usbemu_test
