// The simulator's instrument model, the one the in-process adapter drives, reached
// through the real libusb: its registers, mailbox, bulk stream and unplugging.

#include <cstring>

#include "instrument.h"
#include "libusb_fixture.h"

namespace usbemu_test {
namespace {

// Serves 256 records numbered from 0xA0000000 in total, then answers every read with zero bytes.
class CountingSource : public sim::BulkSource {
  public:
    long Read(uint8_t* data, size_t capacity) override {
        // A 65536-byte read asks for 16384 records but gets the 256 left, 1024 bytes, which the
        // stream test checks.
        const size_t records = std::min<size_t>(capacity / 4, left_);
        for (size_t i = 0; i < records; ++i) {
            const uint32_t v = 0xA0000000u + next_++;
            std::memcpy(data + 4 * i, &v, 4);
        }
        left_ -= records;
        return static_cast<long>(records * 4);
    }
    size_t left_ = 256;
    uint32_t next_ = 0;
};

class InstrumentOverLibusb : public LibusbTest {
  protected:
    void SetUp() override {
        LibusbTest::SetUp();
        // The identity is copied, given new ids and set back before Plug, so the instrument goes
        // onto the bus with them.
        sim::UsbIdentity id = inst_->Identity();
        id.vendorId = 0x7770;
        id.productId = 0x0771;
        inst_->SetIdentity(id);
        Plug(inst_);
        // plugged_.back() is the bus index Plug just recorded.
        h_ = Open(plugged_.back());
        ASSERT_NE(nullptr, h_);
    }
    std::shared_ptr<sim::Instrument> inst_ = std::make_shared<sim::Instrument>();
    libusb_device_handle* h_ = nullptr;
};

TEST_F(InstrumentOverLibusb, RegistersReadAndWrite) {
    inst_->Poke32(0x48, 0x00024040u);
    uint32_t value = 0;
    ASSERT_EQ(4, ReadRegister(h_, 0x48, &value));
    EXPECT_EQ(0x00024040u, value);
    ASSERT_EQ(4, WriteRegister(h_, 0x04, 256));
    ASSERT_EQ(1u, inst_->Writes(0x04).size());
    EXPECT_EQ(256u, inst_->Peek32(0x04));
    unsigned char serial[32] = {};
    // String descriptor 3 must read back as the model's serial.
    ASSERT_GT(libusb_get_string_descriptor_ascii(h_, 3, serial, sizeof serial), 0);
    EXPECT_EQ(inst_->Identity().serial, reinterpret_cast<char*>(serial));
}

TEST_F(InstrumentOverLibusb, MailboxCommandIsAcknowledged) {
    ASSERT_EQ(4, WriteRegister(h_, 0x104, 0));
    uint8_t command[8] = {1, 0, 0, 0, 0, 0, 0, 0};
    // 0x40 sends a vendor request to the device: the 8-byte command goes to address 0x204, and the
    // model then reports 0x80000000 at 0x104, cleared just before, and logs 0x204 once.
    ASSERT_EQ(8, libusb_control_transfer(h_, 0x40, 0xE3, 0x204, 0, command, 8, 1000));
    uint32_t status = 0;
    ASSERT_EQ(4, ReadRegister(h_, 0x104, &status));
    EXPECT_EQ(0x80000000u, status);
    EXPECT_EQ(std::vector<uint16_t>{0x204}, inst_->CommandLog());
}

TEST_F(InstrumentOverLibusb, BulkStreamAndUnplug) {
    auto source = std::make_shared<CountingSource>();
    inst_->SetBulkSource(source);
    ASSERT_EQ(0, libusb_claim_interface(h_, 0));
    std::vector<uint8_t> buffer(65536);
    int actual = 0;
    ASSERT_EQ(0, libusb_bulk_transfer(h_, 0x81, buffer.data(), 65536, &actual, 5000));
    ASSERT_EQ(1024, actual);
    uint32_t last;
    // The 256th record sits at byte 1020 and holds 0xA0000000 + 255.
    std::memcpy(&last, buffer.data() + 1020, 4);
    EXPECT_EQ(0xA00000FFu, last);

    // After Unplug even a new synchronous transfer fails with no device, and the device leaves
    // libusb's list once events are handled.
    inst_->Unplug();
    EXPECT_EQ(LIBUSB_ERROR_NO_DEVICE,
              libusb_bulk_transfer(h_, 0x81, buffer.data(), 65536, &actual, 5000));
    EXPECT_TRUE(HandleEventsUntil([&] { return Find(plugged_.back()) == nullptr; }));
}

}  // namespace
}  // namespace usbemu_test
