// Descriptors and endpoint-0 requests of the emulated instrument, without libusb.

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

#include "control_requests.h"
#include "fake_instrument.h"
#include "usb_descriptors.h"

namespace {

using usbemu_test::FakeInstrument;

// Reads a little-endian 16-bit field as descriptors store it: bytes 0x70 and 0x77 at d[8] and d[9]
// give 0x7770.
uint16_t Le16(const std::vector<uint8_t>& d, size_t at) {
    return static_cast<uint16_t>(d[at] | (d[at + 1] << 8));
}

struct SpeedCase {
    uint16_t packet;
    uint16_t bcdUsb;
    uint8_t ep0Packet;
    size_t configLength;  // with SuperSpeed companions after each endpoint
    const char* sysfsSpeed;
};

TEST(UsbDescriptors, FollowThePacketSize) {
    // The configuration is a 9-byte configuration header, a 9-byte interface and two 7-byte
    // endpoints, giving 32 bytes. At 1024 each endpoint is followed by a 6-byte companion, giving
    // 9 + 9 + 2 × 13 = 44.
    const SpeedCase cases[] = {{1024, 0x0320, 9, 9 + 9 + 2 * (7 + 6), "5000"},
                               {512, 0x0200, 64, 9 + 9 + 2 * 7, "480"},
                               {64, 0x0110, 64, 9 + 9 + 2 * 7, "12"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.packet);
        FakeInstrument fake("S1", c.packet);
        const sim::UsbDescriptors d = sim::BuildDescriptors(fake.Identity());
        ASSERT_EQ(18u, d.device.size());
        EXPECT_EQ(c.bcdUsb, Le16(d.device, 2));
        // For bcdUSB 3.x, bMaxPacketSize0 is an exponent, so 9 means 2^9 = 512 bytes. The lower
        // speeds give the size itself, 64.
        EXPECT_EQ(c.ep0Packet, d.device[7]);
        EXPECT_EQ(0x7770, Le16(d.device, 8));
        EXPECT_EQ(0x0770, Le16(d.device, 10));
        EXPECT_EQ(0x011E, Le16(d.device, 12));
        // Byte 15 of the device descriptor is iProduct.
        EXPECT_EQ(sim::kProductStringIndex, d.device[15]);
        ASSERT_EQ(c.configLength, d.configuration.size());
        EXPECT_EQ(c.configLength, Le16(d.configuration, 2));
        EXPECT_STREQ(c.sysfsSpeed, sim::SpeedSysfsText(d.speed));
        // The bulk-in endpoint is the second one after the 18 header bytes, so it starts after the
        // first endpoint's 7 bytes, or 13 when a companion follows it. Offset +2 is its address
        // and +4 its wMaxPacketSize.
        const size_t inEndpoint = c.packet == 1024 ? 18 + 13 : 18 + 7;
        EXPECT_EQ(sim::kBulkInEndpoint, d.configuration[inEndpoint + 2]);
        EXPECT_EQ(c.packet, Le16(d.configuration, inEndpoint + 4));
        EXPECT_EQ(d.device.size() + d.configuration.size(), d.SysfsBlob().size());
    }
}

TEST(UsbDescriptors, StringsAreUtf16AndBounded) {
    FakeInstrument fake("SN0042");
    sim::UsbIdentity id = fake.Identity();
    // Index 0 gives the language list: length 4, type 3, then 0x0409 in little-endian order.
    EXPECT_EQ((std::vector<uint8_t>{4, 3, 0x09, 0x04}), sim::StringDescriptor(id, 0));
    // Each ASCII character becomes a UTF-16LE unit with a zero high byte, so six characters take 2
    // + 12 = 14 bytes.
    EXPECT_EQ((std::vector<uint8_t>{14, 3, 'S', 0, 'N', 0, '0', 0, '0', 0, '4', 0, '2', 0}),
              sim::StringDescriptor(id, sim::kSerialStringIndex));
    // An index with no string gives an empty vector.
    EXPECT_TRUE(sim::StringDescriptor(id, 7).empty());
    id.product = std::string(300, 'x');
    const auto longest = sim::StringDescriptor(id, sim::kProductStringIndex);
    // bLength is one byte. 254 is the largest even length, holding 126 UTF-16 units after the
    // 2-byte header, so a 300-character product is cut to it.
    EXPECT_EQ(254u, longest.size());
    EXPECT_EQ(254, longest[0]);
}

class ControlRequests : public ::testing::Test {
  protected:
    // Builds a setup packet and leaves the other fields at their defaults. It sends the packet
    // through the same control handler as the emulator, against this fixture's fake and its
    // descriptors.
    sim::ControlResult Run(uint8_t type, uint8_t request, uint16_t value, uint16_t length,
                           uint8_t* data) {
        sim::SetupPacket s;
        s.requestType = type;
        s.request = request;
        s.value = value;
        s.length = length;
        return sim::RunControlTransfer(fake_, fake_.Identity(), descriptors_, s, data);
    }
    FakeInstrument fake_{"S2"};
    sim::UsbDescriptors descriptors_ = sim::BuildDescriptors(fake_.Identity());
};

TEST_F(ControlRequests, DescriptorReadsAreCutToTheAskedLength) {
    uint8_t data[64] = {};
    // GET_DESCRIPTOR (request 6) for the device descriptor (type 1 in the high byte of value) asks
    // for only 8 bytes. So actual is 8, yet data[0] still reports the full length, 18.
    auto r = Run(0x80, 6, 0x0100, 8, data);
    EXPECT_EQ(0, r.status);
    EXPECT_EQ(8, r.actual);
    EXPECT_EQ(18, data[0]);
    // The configuration is shorter than the 64 bytes asked for, so actual is its whole size, not
    // 64.
    r = Run(0x80, 6, 0x0200, 64, data);
    EXPECT_EQ(static_cast<int>(descriptors_.configuration.size()), r.actual);
}

TEST_F(ControlRequests, UnknownRequestsStall) {
    uint8_t data[8] = {};
    const struct {
        uint8_t type, request;
        uint16_t value;
    } stalls[] = {{0x80, 6, 0x0F00},  // no BOS descriptor
                  {0x80, 6, 0x0201},  // no second configuration
                  {0xA1, 1, 0},       // class request
                  {0x80, 0x33, 0},    // unknown standard request
                  {0xC0, 0x99, 0}};   // vendor request the model refuses
    for (const auto& s : stalls) {
        SCOPED_TRACE(static_cast<int>(s.request));
        // A stall comes back as -EPIPE, as usbfs reports it.
        EXPECT_EQ(-EPIPE, Run(s.type, s.request, s.value, 8, data).status);
    }
}

TEST_F(ControlRequests, VendorRequestsGoToTheModel) {
    uint8_t out[4] = {1, 2, 3, 4};
    // Vendor OUT (0x40) with value as the register address stores the bytes little-endian, so
    // {1,2,3,4} reads as 0x04030201. The IN form (0xC0) returns them.
    EXPECT_EQ(4, Run(0x40, 0xE3, 0x20, 4, out).actual);
    EXPECT_EQ(0x04030201u, fake_.Register32(0x20));
    uint8_t in[4] = {};
    EXPECT_EQ(4, Run(0xC0, 0xE3, 0x20, 4, in).actual);
    EXPECT_EQ(0, std::memcmp(in, out, 4));
}

}  // namespace
