// The emulated instrument as libusb enumerates it: ids, speed, descriptors and strings,
// and control transfers on endpoint 0.

#include <cstring>

#include "libusb_fixture.h"

namespace usbemu_test {
namespace {

class Enumeration : public LibusbTest {};

struct SpeedCase {
    uint16_t packet;
    int libusbSpeed;
};

// Each case plugs a new fake and checks only the latest one. Devices from earlier cases stay
// plugged but are not looked at.
TEST_F(Enumeration, PacketSizeSetsSpeedAndEndpoints) {
    const SpeedCase cases[] = {
        {1024, LIBUSB_SPEED_SUPER}, {512, LIBUSB_SPEED_HIGH}, {64, LIBUSB_SPEED_FULL}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.packet);
        PlugFake({}, c.packet);
        libusb_device* dev = Find(plugged_.back());
        ASSERT_NE(nullptr, dev);
        EXPECT_EQ(c.libusbSpeed, libusb_get_device_speed(dev));
        libusb_device_descriptor dd;
        ASSERT_EQ(0, libusb_get_device_descriptor(dev, &dd));
        EXPECT_EQ(0x7770, dd.idVendor);
        EXPECT_EQ(0x0770, dd.idProduct);
        EXPECT_EQ(0x011E, dd.bcdDevice);
        EXPECT_EQ(2, dd.iProduct);  // the byte the Linux back-end reports as "product id"
        libusb_config_descriptor* config = nullptr;
        ASSERT_EQ(0, libusb_get_active_config_descriptor(dev, &config));
        ASSERT_EQ(1, config->bNumInterfaces);
        const libusb_interface_descriptor& alt = config->interface[0].altsetting[0];
        ASSERT_EQ(2, alt.bNumEndpoints);
        // Endpoint 0x01 is the OUT endpoint and 0x81 the bulk-in endpoint the streaming tests
        // read. The low two bits of bmAttributes hold the transfer type.
        EXPECT_EQ(0x01, alt.endpoint[0].bEndpointAddress);
        EXPECT_EQ(0x81, alt.endpoint[1].bEndpointAddress);
        EXPECT_EQ(LIBUSB_TRANSFER_TYPE_BULK, alt.endpoint[1].bmAttributes & 3);
        EXPECT_EQ(c.packet, alt.endpoint[1].wMaxPacketSize);
        libusb_free_config_descriptor(config);
    }
}

TEST_F(Enumeration, StringsComeFromTheIdentity) {
    auto fake = PlugFake();
    libusb_device_handle* h = Open(plugged_.back());
    ASSERT_NE(nullptr, h);
    const struct {
        uint8_t index;
        std::string text;
    } strings[] = {{1, "Usbemu Test"}, {2, "Counter Box"}, {3, fake->Identity().serial}};
    for (const auto& s : strings) {
        unsigned char text[64] = {};
        // The ASCII read returns the character count without a terminator. text starts zeroed, so
        // the string comparison sees exactly those characters.
        ASSERT_EQ(static_cast<int>(s.text.size()),
                  libusb_get_string_descriptor_ascii(h, s.index, text, sizeof text));
        EXPECT_EQ(s.text, reinterpret_cast<char*>(text));
    }
    unsigned char text[64];
    // Index 9 has no string, so the device stalls, which libusb reports as LIBUSB_ERROR_PIPE.
    EXPECT_EQ(LIBUSB_ERROR_PIPE, libusb_get_string_descriptor_ascii(h, 9, text, sizeof text));
}

TEST_F(Enumeration, VendorRequestsReachTheModel) {
    auto fake = PlugFake();
    libusb_device_handle* h = Open(plugged_.back());
    ASSERT_NE(nullptr, h);
    // WriteRegister and ReadRegister return the bytes moved, 4 for one 32-bit register.
    ASSERT_EQ(4, WriteRegister(h, 0x104, 0x80000053u));
    EXPECT_EQ(0x80000053u, fake->Register32(0x104));
    uint32_t value = 0;
    ASSERT_EQ(4, ReadRegister(h, 0x104, &value));
    EXPECT_EQ(0x80000053u, value);

    // a 512-byte block both ways
    std::vector<uint8_t> block(512), back(512);
    for (size_t i = 0; i < block.size(); ++i) block[i] = static_cast<uint8_t>(i * 7);
    // The block goes to address 0x704 through the vendor OUT request. The IN form of the same
    // request reads it back, so the bytes must match.
    ASSERT_EQ(512, libusb_control_transfer(h, 0x40, 0xE3, 0x704, 0, block.data(), 512, 1000));
    ASSERT_EQ(512, libusb_control_transfer(h, 0xC0, 0xE3, 0x704, 0, back.data(), 512, 1000));
    EXPECT_EQ(block, back);

    // a request the device does not know stalls
    EXPECT_EQ(LIBUSB_ERROR_PIPE, libusb_control_transfer(h, 0x40, 0xE9, 0, 0, nullptr, 0, 1000));
    EXPECT_EQ(LIBUSB_ERROR_PIPE, ReadRegister(h, 0xFFFE, &value));  // beyond the register file
}

// Each PlugFake lands on its own bus, as the last check shows. Writing different values to the
// same register through each handle shows that requests reach only their own model.
TEST_F(Enumeration, TwoInstrumentsAnswerEachForItself) {
    auto a = PlugFake();
    const int ia = plugged_.back();
    auto b = PlugFake();
    const int ib = plugged_.back();
    libusb_device_handle* ha = Open(ia);
    libusb_device_handle* hb = Open(ib);
    ASSERT_NE(nullptr, ha);
    ASSERT_NE(nullptr, hb);
    ASSERT_EQ(4, WriteRegister(ha, 0x10, 111));
    ASSERT_EQ(4, WriteRegister(hb, 0x10, 222));
    EXPECT_EQ(111u, a->Register32(0x10));
    EXPECT_EQ(222u, b->Register32(0x10));
    EXPECT_NE(libusb_get_bus_number(libusb_get_device(ha)),
              libusb_get_bus_number(libusb_get_device(hb)));
}

}  // namespace
}  // namespace usbemu_test
