// Bulk-in streaming through libusb: synchronous reads, two queued 4 MiB transfers as
// the library keeps them, cancelling, timeouts with partial data and failed transfers,
// and the link's rate kept while the device's record maker stalls.

#include <cstring>
#include <ostream>
#include <string>
#include <thread>

#include "libusb_fixture.h"

namespace usbemu_test {
namespace {

constexpr int kStreamBytes = 4 * 1024 * 1024;

// Checks that `bytes` hold the counter values first, first+1, ...
::testing::AssertionResult IsCounterRun(const uint8_t* bytes, int length, uint32_t first) {
    if (length % 4 != 0) return ::testing::AssertionFailure() << "length " << length;
    for (int i = 0; i < length / 4; ++i) {
        uint32_t v;
        std::memcpy(&v, bytes + 4 * i, 4);
        if (v != first + static_cast<uint32_t>(i)) {
            return ::testing::AssertionFailure() << "record " << i << " is " << v << ", expected "
                                                 << first + static_cast<uint32_t>(i);
        }
    }
    return ::testing::AssertionSuccess();
}

// One asynchronous bulk-in transfer and what its callback saw.
struct StreamTransfer {
    std::vector<uint8_t> buffer;
    libusb_transfer* transfer = nullptr;
    bool done = false;
    libusb_transfer_status status = LIBUSB_TRANSFER_ERROR;
    int actual = -1;

    StreamTransfer(libusb_device_handle* h, int bytes, unsigned timeout) : buffer(bytes) {
        transfer = libusb_alloc_transfer(0);
        libusb_fill_bulk_transfer(transfer, h, 0x81, buffer.data(), bytes, Callback, this, timeout);
    }
    ~StreamTransfer() { libusb_free_transfer(transfer); }
    int Submit() {
        done = false;
        return libusb_submit_transfer(transfer);
    }
    static void LIBUSB_CALL Callback(libusb_transfer* t) {
        auto* self = static_cast<StreamTransfer*>(t->user_data);
        self->done = true;
        self->status = t->status;
        self->actual = t->actual_length;
    }
};

class BulkStream : public LibusbTest {
  protected:
    libusb_device_handle* OpenClaimed(const sim::UsbLinkOptions& options = {}) {
        fake_ = PlugFake(options);
        libusb_device_handle* h = Open(plugged_.back());
        if (h != nullptr && libusb_claim_interface(h, 0) != 0) return nullptr;
        return h;
    }
    std::shared_ptr<FakeInstrument> fake_;
};

TEST_F(BulkStream, SynchronousReadGetsTheRecordsThatAreReady) {
    libusb_device_handle* h = OpenClaimed();
    ASSERT_NE(nullptr, h);
    fake_->AddRecords(1000);
    std::vector<uint8_t> buffer(65536);
    int actual = 0;
    ASSERT_EQ(0, libusb_bulk_transfer(h, 0x81, buffer.data(), 65536, &actual, 5000));
    EXPECT_EQ(4000, actual);  // short: the device had no more
    EXPECT_TRUE(IsCounterRun(buffer.data(), actual, 0));

    fake_->AddRecords(FakeInstrument::kUnlimited);
    ASSERT_EQ(0, libusb_bulk_transfer(h, 0x81, buffer.data(), 65536, &actual, 5000));
    EXPECT_EQ(65536, actual);  // full
    EXPECT_TRUE(IsCounterRun(buffer.data(), actual, 1000));
}

// Both ways of handing data to a client in this process: a plain copy, and umockdev's
// socket protocol that clients in other processes get.
class BulkStreamDelivery : public BulkStream, public ::testing::WithParamInterface<bool> {};

TEST_P(BulkStreamDelivery, TwoQueuedTransfersCompleteInOrderAndAgainAfterResubmit) {
    sim::UsbLinkOptions options;
    options.directMemory = GetParam();
    libusb_device_handle* h = OpenClaimed(options);
    ASSERT_NE(nullptr, h);
    fake_->AddRecords(FakeInstrument::kUnlimited);
    StreamTransfer t[2] = {{h, kStreamBytes, 0}, {h, kStreamBytes, 0}};
    ASSERT_EQ(0, t[0].Submit());
    ASSERT_EQ(0, t[1].Submit());
    uint32_t expected = 0;
    for (int round = 0; round < 6; ++round) {
        StreamTransfer& cur = t[round % 2];
        ASSERT_TRUE(HandleEventsUntil([&] { return cur.done; })) << "round " << round;
        ASSERT_EQ(LIBUSB_TRANSFER_COMPLETED, cur.status);
        ASSERT_EQ(kStreamBytes, cur.actual);
        ASSERT_TRUE(IsCounterRun(cur.buffer.data(), cur.actual, expected));
        expected += kStreamBytes / 4;
        ASSERT_EQ(0, cur.Submit());
    }
    for (auto& cur : t) libusb_cancel_transfer(cur.transfer);
    ASSERT_TRUE(HandleEventsUntil([&] { return t[0].done && t[1].done; }));
}

INSTANTIATE_TEST_SUITE_P(DirectOrCopied, BulkStreamDelivery, ::testing::Bool());

TEST_F(BulkStream, CancelGivesThePendingTransferBack) {
    libusb_device_handle* h = OpenClaimed();
    ASSERT_NE(nullptr, h);
    StreamTransfer t(h, kStreamBytes, 0);
    ASSERT_EQ(0, t.Submit());
    ASSERT_EQ(0, libusb_cancel_transfer(t.transfer));
    ASSERT_TRUE(HandleEventsUntil([&] { return t.done; }));
    EXPECT_EQ(LIBUSB_TRANSFER_CANCELLED, t.status);
    EXPECT_EQ(0, t.actual);
    // the stream goes on with the next transfer
    fake_->AddRecords(10);
    ASSERT_EQ(0, t.Submit());
    ASSERT_TRUE(HandleEventsUntil([&] { return t.done; }));
    EXPECT_EQ(LIBUSB_TRANSFER_COMPLETED, t.status);
    EXPECT_EQ(40, t.actual);
    EXPECT_TRUE(IsCounterRun(t.buffer.data(), t.actual, 0));
}

TEST_F(BulkStream, TimedOutTransferKeepsItsPartialRecords) {
    sim::UsbLinkOptions slowCommit;
    slowCommit.commitDelay = std::chrono::hours(1);  // never a short packet on its own
    libusb_device_handle* h = OpenClaimed(slowCommit);
    ASSERT_NE(nullptr, h);
    fake_->AddRecords(300);
    StreamTransfer t(h, kStreamBytes, 100);
    // Each transfer times out; the records it had taken come with it (on a loaded
    // machine the first ones may time out before the device has sent anything).
    int received = 0;
    for (int attempt = 0; attempt < 20 && received < 1200; ++attempt) {
        ASSERT_EQ(0, t.Submit());
        ASSERT_TRUE(HandleEventsUntil([&] { return t.done; }));
        ASSERT_EQ(LIBUSB_TRANSFER_TIMED_OUT, t.status);
        ASSERT_TRUE(IsCounterRun(t.buffer.data(), t.actual, static_cast<uint32_t>(received / 4)));
        received += t.actual;
    }
    EXPECT_EQ(1200, received);
}

TEST_F(BulkStream, FailedTransferReportsAnError) {
    libusb_device_handle* h = OpenClaimed();
    ASSERT_NE(nullptr, h);
    fake_->FailBulkIn(1);
    fake_->AddRecords(5);
    StreamTransfer t(h, 65536, 0);
    ASSERT_EQ(0, t.Submit());
    ASSERT_TRUE(HandleEventsUntil([&] { return t.done; }));
    EXPECT_EQ(LIBUSB_TRANSFER_ERROR, t.status);
    ASSERT_EQ(0, t.Submit());  // the next one works again
    ASSERT_TRUE(HandleEventsUntil([&] { return t.done; }));
    EXPECT_EQ(LIBUSB_TRANSFER_COMPLETED, t.status);
    EXPECT_EQ(20, t.actual);
}

TEST_F(BulkStream, PacedLinkStillDeliversWholeRecords) {
    sim::UsbLinkOptions usb2;
    usb2.bytesPerSecond = 40e6;
    libusb_device_handle* h = OpenClaimed(usb2);
    ASSERT_NE(nullptr, h);
    fake_->AddRecords(FakeInstrument::kUnlimited);
    StreamTransfer t(h, 1 << 20, 0);
    uint32_t expected = 0;
    for (int round = 0; round < 3; ++round) {
        ASSERT_EQ(0, t.Submit());
        ASSERT_TRUE(HandleEventsUntil([&] { return t.done; }));
        ASSERT_EQ(LIBUSB_TRANSFER_COMPLETED, t.status);
        ASSERT_EQ(1 << 20, t.actual);
        ASSERT_TRUE(IsCounterRun(t.buffer.data(), t.actual, expected));
        expected += (1 << 20) / 4;
    }
}

// How a device's threads stall: for `stall` at the start of every `period` the thread
// that streams (here: inside BulkIn) waits for the processor, and the record maker
// catches up only `makerLag` after it.
struct Stalls {
    const char* name;
    std::chrono::milliseconds stall, period, makerLag;
    double fifoBytes;  // holds more than a stall's worth of records
    std::chrono::seconds run;
};
void PrintTo(const Stalls& stalls, std::ostream* out) { *out << stalls.name; }

// A device whose records come at a steady rate by the host's clock into a FIFO of a
// fixed size, and whose threads stall as `Stalls` say: a busy machine. While the maker
// is behind, the FIFO looks empty to the link, though the instrument goes on counting.
// Records that find the FIFO full are lost, as the instrument's FIFO loses them.
class StallingDevice : public sim::UsbDeviceModel {
  public:
    using Clock = std::chrono::steady_clock;
    StallingDevice(double bytesPerSecond, const Stalls& stalls)
        : rate_(bytesPerSecond), stalls_(stalls) {}

    sim::UsbIdentity Identity() const override { return FakeInstrument("stall").Identity(); }
    int ControlIn(uint8_t, uint16_t, uint16_t, uint8_t*, uint16_t) override { return -1; }
    int ControlOut(uint8_t, uint16_t, uint16_t, const uint8_t*, uint16_t) override { return -1; }
    bool Connected() const override { return true; }

    long BulkIn(uint8_t* data, size_t capacity) override {
        auto now = Clock::now();
        if (!started_) {
            started_ = true;
            start_ = now;
        }
        const long cycle = static_cast<long>((now - start_) / stalls_.period);
        const auto cycleStart = start_ + cycle * stalls_.period;
        if (cycle > stalledCycle_ && now < cycleStart + stalls_.stall) {
            stalledCycle_ = cycle;
            std::this_thread::sleep_until(cycleStart + stalls_.stall);
            now = Clock::now();
        }
        const double made = rate_ * std::chrono::duration<double>(now - start_).count();
        if (now - cycleStart >= stalls_.stall + stalls_.makerLag) ready_ = made;
        if (made - delivered_ > stalls_.fifoBytes) {
            overflowed_ = true;
            delivered_ = made - stalls_.fifoBytes;  // what did not fit never comes
        }
        const double waiting = std::max(0.0, ready_ - delivered_);
        const size_t bytes = std::min(capacity, static_cast<size_t>(waiting)) & ~size_t{3};
        std::memset(data, 0, bytes);
        delivered_ += static_cast<double>(bytes);
        return static_cast<long>(bytes);
    }
    bool Overflowed() const { return overflowed_.load(); }

  private:
    const double rate_;
    const Stalls stalls_;
    bool started_ = false;
    Clock::time_point start_;
    long stalledCycle_ = -1;
    double ready_ = 0, delivered_ = 0;
    std::atomic<bool> overflowed_{false};
};

class LinkThroughStalls : public BulkStream, public ::testing::WithParamInterface<Stalls> {};

// A stream at 75 % of the link's rate from a device whose threads stall: while the host
// has its transfers waiting, the link's time counts though the streaming thread waits
// or the FIFO looks empty, and once they run again the link carries what it would have
// carried meanwhile (as far as the FIFO holds records), so the FIFO never fills.
TEST_P(LinkThroughStalls, TheLinkCarriesItsRate) {
    sim::UsbLinkOptions link;
    link.bytesPerSecond = 40e6;
    auto device = std::make_shared<StallingDevice>(30e6, GetParam());
    libusb_device_handle* h = Open(Plug(device, link));
    ASSERT_NE(nullptr, h);
    ASSERT_EQ(0, libusb_claim_interface(h, 0));
    StreamTransfer a(h, kStreamBytes, 0), b(h, kStreamBytes, 0);
    ASSERT_EQ(0, a.Submit());
    ASSERT_EQ(0, b.Submit());
    const auto end = std::chrono::steady_clock::now() + GetParam().run;
    while (std::chrono::steady_clock::now() < end && !device->Overflowed()) {
        for (StreamTransfer* t : {&a, &b}) {
            if (!t->done) continue;
            ASSERT_EQ(LIBUSB_TRANSFER_COMPLETED, t->status);
            ASSERT_EQ(0, t->Submit());
        }
        timeval tv{0, 1000};
        libusb_handle_events_timeout(ctx_, &tv);
    }
    EXPECT_FALSE(device->Overflowed());
    libusb_cancel_transfer(a.transfer);
    libusb_cancel_transfer(b.transfer);
    ASSERT_TRUE(HandleEventsUntil([&] { return a.done && b.done; }));
}

using std::chrono::milliseconds;
using std::chrono::seconds;
INSTANTIATE_TEST_SUITE_P(
    BusyMachine, LinkThroughStalls,
    ::testing::Values(
        // both threads held up; the maker resumes after the streaming thread
        Stalls{"MakerBehindTheStreamer", milliseconds(200), milliseconds(300), milliseconds(50),
               12e6, seconds(3)},
        // the streaming thread held up for longer than 32 MiB of the link's time
        Stalls{"LongStreamerStall", milliseconds(1500), milliseconds(1700), milliseconds(0),
               60e6, seconds(5)}),
    [](const ::testing::TestParamInfo<Stalls>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace usbemu_test
