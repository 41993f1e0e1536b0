// Pulling the plug: pending transfers end with "no device", later requests fail, and the
// instrument leaves libusb's device list. The bus can pull it, or the model itself.

#include "libusb_fixture.h"

namespace usbemu_test {
namespace {

struct Pending {
    std::vector<uint8_t> buffer = std::vector<uint8_t>(4 * 1024 * 1024);
    libusb_transfer* transfer = libusb_alloc_transfer(0);
    bool done = false;
    libusb_transfer_status status = LIBUSB_TRANSFER_COMPLETED;
    ~Pending() { libusb_free_transfer(transfer); }
    static void LIBUSB_CALL Callback(libusb_transfer* t) {
        auto* self = static_cast<Pending*>(t->user_data);
        self->done = true;
        self->status = t->status;
    }
};

enum class Cause { kBus, kModel };

class Unplug : public LibusbTest, public ::testing::WithParamInterface<Cause> {};

TEST_P(Unplug, EndsTransfersAndRemovesTheDevice) {
    sim::UsbLinkOptions noCommit;
    noCommit.commitDelay = std::chrono::hours(1);  // partial data stays pending
    auto fake = PlugFake(noCommit);
    const int i = plugged_.back();
    libusb_device_handle* h = Open(i);
    ASSERT_NE(nullptr, h);
    ASSERT_EQ(0, libusb_claim_interface(h, 0));
    Pending t[2];
    for (auto& p : t) {
        libusb_fill_bulk_transfer(p.transfer, h, 0x81, p.buffer.data(),
                                  static_cast<int>(p.buffer.size()), Pending::Callback, &p, 0);
        ASSERT_EQ(0, libusb_submit_transfer(p.transfer));
    }
    fake->AddRecords(100);  // a partly filled transfer is pending when the plug goes

    if (GetParam() == Cause::kBus) {
        EXPECT_TRUE(Bus().Unplug(i));
        EXPECT_FALSE(Bus().Unplug(i));  // once only
    } else {
        fake->Disconnect();
    }
    ASSERT_TRUE(HandleEventsUntil([&] { return t[0].done && t[1].done; }));
    EXPECT_EQ(LIBUSB_TRANSFER_NO_DEVICE, t[0].status);
    EXPECT_EQ(LIBUSB_TRANSFER_NO_DEVICE, t[1].status);
    EXPECT_TRUE(Bus().Device(i).Unplugged());

    uint32_t value = 0;
    EXPECT_EQ(LIBUSB_ERROR_NO_DEVICE, ReadRegister(h, 0, &value));
    EXPECT_EQ(LIBUSB_ERROR_NO_DEVICE, libusb_submit_transfer(t[0].transfer));
    // the removal event follows the transfers' end (at once when the bus pulls the plug)
    EXPECT_TRUE(HandleEventsUntil([&] { return Find(i) == nullptr; }));
}

class Replug : public LibusbTest {};

TEST_F(Replug, BringsTheModelBackAsANewDevice) {
    auto fake = PlugFake();
    const int first = plugged_.back();
    EXPECT_EQ(-1, Bus().Replug(first));  // still plugged in
    fake->Disconnect();
    ASSERT_TRUE(HandleEventsUntil([&] { return Find(first) == nullptr; }));
    fake->Reconnect();
    const int again = Bus().Replug(first);
    ASSERT_GE(again, 0);
    plugged_.push_back(again);
    EXPECT_NE(first, again);
    EXPECT_EQ(-1, Bus().Replug(first));  // its model is back already
    libusb_device_handle* h = Open(again);
    ASSERT_NE(nullptr, h);
    ASSERT_EQ(4, WriteRegister(h, 0x30, 0x1234));
    EXPECT_EQ(0x1234u, fake->Register32(0x30));
}

INSTANTIATE_TEST_SUITE_P(ByBusOrModel, Unplug, ::testing::Values(Cause::kBus, Cause::kModel));

}  // namespace
}  // namespace usbemu_test
