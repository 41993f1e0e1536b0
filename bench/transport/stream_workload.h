#pragma once
// The Windows back-end's stream reads over the fake kit, at an unlimited link rate: the
// simulated instrument always has a full block of records ready, so the figure is what
// the double buffering and the copy-out cost.

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "fake_kit.h"
#include "instrument.h"
#include "product_ids.h"
#include "tessarin770.h"
#include "transport/transport_table.h"
#include "winusb/usb_backend.h"

namespace streambench {

constexpr double kInstrumentTopRate = 85000000.0;  // records per second

// Hands out a precomputed block of T2 records, as much as a transfer asks for.
class BlockSource : public sim::BulkSource {
  public:
    BlockSource() : block_(kStreamBufferBytes / 4) {
        for (size_t i = 0; i < block_.size(); ++i) {
            block_[i] = static_cast<uint32_t>((i % 2) << 25 | (i * 37) % 0x1FFFFFF);
        }
    }
    long Read(uint8_t* data, size_t capacity) override {
        const size_t bytes = capacity < block_.size() * 4 ? capacity : block_.size() * 4;
        std::memcpy(data, block_.data(), bytes);
        return static_cast<long>(bytes);
    }

  private:
    std::vector<uint32_t> block_;
};

class StreamWorkload {
  public:
    StreamWorkload() : out_(kStreamBufferBytes / 4) {
        inst_.SetBulkSource(std::make_shared<BlockSource>());
        kit_.Add(&inst_, 1);
        char productText[32] = {};
        char serial[16] = {};
        ok_ = backend_.OpenDevice(0, 0, product::kDriverName, product::kVendorId,
                                  product::kProductId, productText, serial) == 0 &&
              backend_.StartBulkReads(0, 1, kStreamBufferBytes, 3) == 0;
    }
    bool Ok() const { return ok_; }
    // One slot 7 call as the library makes it: the records it delivered, or -1.
    long ReadOnce() {
        const int n = backend_.BulkRead(0, 1, kStreamBufferBytes, out_.data());
        return n < 0 ? -1 : n / 4;
    }

  private:
    sim::Instrument inst_;
    sim::Tessarin770 device_{inst_};
    winbackend::fake::FakeKit kit_;
    winbackend::fake::FakeSystem system_;
    winbackend::UsbBackend backend_{kit_, system_};
    std::vector<uint32_t> out_;
    bool ok_ = false;
};

}  // namespace streambench
