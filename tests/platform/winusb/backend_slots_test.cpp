// The single-call slots: notification, strings, endpoints, versions, vendor requests.

#include "winusb/backend_slots.h"

#include "backend_fixture.h"
#include "winusb/driver_version.h"

namespace {

// Every test starts with one instrument at address 1, open at index 0.
class BackendSlots : public BackendFixture {
  protected:
    void SetUp() override {
        AddInstrument(1000001, 1);
        ASSERT_EQ(0, Open(0));
    }
};

TEST_F(BackendSlots, RegisterNotification) {
    // A sentinel showing that the argument errors leave the handle as it was.
    void* const untouched = reinterpret_cast<void*>(0x1234);
    void* handle = untouched;
    int window = 0;
    // A bad index or a null window pointer is refused before the handle is written.
    EXPECT_EQ(kUsbBadArgument, backend.RegisterNotification(-1, &window, &handle));
    EXPECT_EQ(untouched, handle);
    EXPECT_EQ(kUsbBadArgument, backend.RegisterNotification(0, nullptr, &handle));
    EXPECT_EQ(untouched, handle);
    EXPECT_EQ(kUsbNotOpen, backend.RegisterNotification(1, &window, &handle));

    ASSERT_EQ(0, backend.RegisterNotification(0, &window, &handle));
    EXPECT_NE(nullptr, handle);
    // The notification filter is set on the open device's own handle, which in the fake kit is the
    // FakeDevice's address.
    EXPECT_EQ(static_cast<void*>(attached[0].kitDevice), system.LastNotifiedHandle())
        << "the filter names the open device's handle";

    system.SetNotificationRefused(true);
    // When the system refuses, the call fails and sets the handle to null, unlike the argument
    // errors above.
    EXPECT_EQ(kUsbNotifyFail, backend.RegisterNotification(0, &window, &handle));
    EXPECT_EQ(nullptr, handle);
}

TEST_F(BackendSlots, StringDescriptors) {
    char text[64];
    // Indices 0 to 2 read three different strings; any other index fails with kUsbBadArgument and
    // writes "n.a.".
    EXPECT_EQ(0, backend.GetStringDescriptor(0, 0, text));
    EXPECT_STREQ("Tessarin", text);
    EXPECT_EQ(0, backend.GetStringDescriptor(0, 1, text));
    EXPECT_STREQ("Tessarin 770", text);
    EXPECT_EQ(0, backend.GetStringDescriptor(0, 2, text));
    EXPECT_STREQ("1000001", text);
    EXPECT_EQ(kUsbBadArgument, backend.GetStringDescriptor(0, 3, text));
    EXPECT_STREQ("n.a.", text);
    EXPECT_EQ(kUsbBadArgument, backend.GetStringDescriptor(0, -1, text));
    EXPECT_STREQ("n.a.", text);

    // Long and non-ASCII strings: single-byte text, at most 40 characters.
    attached[0].kitDevice->product = std::u16string(u"T\u00e9st ") + std::u16string(60, u'x');
    std::memset(text, 'y', sizeof text);
    EXPECT_EQ(0, backend.GetStringDescriptor(0, 1, text));
    // The non-ASCII character becomes '?', and the text stops at 40 characters (5 + 35), with
    // nothing written at or past kStringTextBytes.
    EXPECT_EQ(std::string("T?st ") + std::string(35, 'x'), text);
    EXPECT_EQ('y', text[winbackend::kStringTextBytes]);
    EXPECT_EQ(kUsbNotOpen, backend.GetStringDescriptor(1, 0, text));
}

TEST_F(BackendSlots, EndpointIndexCountsWithoutTheControlEndpoint) {
    uint16_t size = 0;
    EXPECT_EQ(0, backend.GetMaxPacketSize(0, 1, &size));
    EXPECT_EQ(1024, size) << "index 1 is the bulk-in endpoint";
    // Index 0 is accepted too, but its size is not checked here.
    EXPECT_EQ(0, backend.GetMaxPacketSize(0, 0, &size));
    // Every index other than 0 and 1 is refused in the same way by all four endpoint slots.
    for (int endpoint : {2, -1, 100}) {
        SCOPED_TRACE(endpoint);
        EXPECT_EQ(kUsbBadEndpoint, backend.GetMaxPacketSize(0, endpoint, &size));
        EXPECT_EQ(kUsbBadEndpoint, backend.ResetEndpoint(0, endpoint));
        EXPECT_EQ(kUsbBadEndpoint, backend.AbortEndpoint(0, endpoint));
        EXPECT_EQ(kUsbBadEndpoint, backend.BulkTransfer(0, endpoint, 4, &size));
    }
    EXPECT_EQ(0, backend.ResetEndpoint(0, 1));
    EXPECT_EQ(0, backend.AbortEndpoint(0, 1));
}

TEST_F(BackendSlots, VersionsAndIds) {
    // The kit reads the device descriptor when it opens the device.
    ASSERT_EQ(0, backend.CloseDevice(0));
    attached[0].device->SetFirmwareVersion(2, 31);
    ASSERT_EQ(0, Open(0));
    int16_t major = -1, minor = -1;
    EXPECT_EQ(0, backend.GetFwVersion(0, &major, &minor));
    EXPECT_EQ(2, major);
    EXPECT_EQ(31, minor);
    int version = 0;
    // Slot 1 names WinUSB's interface, not the installed package's version.
    attached[0].kitDevice->driverVersion = 0x0A00FF01;
    EXPECT_EQ(0, backend.GetDriverVersion(0, &version));
    // The result does not follow the driverVersion set just above.
    EXPECT_EQ(0x01000000, version);
    // With the driver version unknown the call fails and leaves the caller's value untouched.
    attached[0].kitDevice->driverKnown = false;
    version = 7;
    EXPECT_EQ(kUsbDescriptorFail, backend.GetDriverVersion(0, &version))
        << "an unknown driver version is a failure, not a version";
    EXPECT_EQ(7, version);
    int16_t pid = 0;
    EXPECT_EQ(0, backend.GetProductId(0, &pid));
    EXPECT_EQ(static_cast<int16_t>(product::kProductId), pid);
    // Index 3 is in range but not open; index 8 is out of range.
    EXPECT_EQ(kUsbNotOpen, backend.GetDriverVersion(3, &version));
    EXPECT_EQ(kUsbBadArgument, backend.GetDriverVersion(8, &version));
}

// The system's four 16-bit parts, one byte each in the transport's word.
TEST(InstalledDriverVersion, OneBytePerPartMajorOnTop) {
    const struct {
        uint64_t system;
        uint32_t transport;
    } cases[] = {
        {0x0001000000000000ull, 0x01000000u},  // 1.0.0.0
        {0x0001000200030004ull, 0x01020304u},  // 1.2.3.4
        {0x000A00000000FFFFull, 0x0A0000FFu},  // 10.0.0.65535: a large part is held at 255
        {0x0101000000000000ull, 0xFF000000u},  // 257.0.0.0 never reads as 1
        {0, 0},
    };
    // For example 0x000A00000000FFFF splits into the parts 10, 0, 0 and 65535, which become the
    // bytes 0x0A, 0x00, 0x00 and 0xFF.
    for (const auto& c : cases) {
        EXPECT_EQ(c.transport, winbackend::TransportDriverVersion(c.system))
            << std::hex << c.system;
    }
}

TEST_F(BackendSlots, VendorRequestsReachTheInstrument) {
    uint32_t word = 0xA5A50001;
    // With the second argument 0 the word goes to the instrument's register; with 1 it is read
    // back from it, and both return the byte count 4.
    EXPECT_EQ(4, backend.VendorRequest(0, 0, kRequestRegister, 0x44, 0, 4, &word));
    EXPECT_EQ(0xA5A50001u, Inst(0).Peek32(0x44));
    Inst(0).Poke32(0x28, 12345);
    word = 0;
    EXPECT_EQ(4, backend.VendorRequest(0, 1, kRequestRegister, 0x28, 0, 4, &word));
    EXPECT_EQ(12345u, word);
    // A failing register read becomes kUsbTransferFail; a null buffer is an argument error.
    Inst(0).FailAccess(0x28, sim::Access::Read);
    EXPECT_EQ(kUsbTransferFail, backend.VendorRequest(0, 1, kRequestRegister, 0x28, 0, 4, &word));
    EXPECT_EQ(kUsbBadArgument, backend.VendorRequest(0, 1, kRequestRegister, 0x28, 0, 4, nullptr));
}

TEST_F(BackendSlots, TableWithoutBackendHasNoDevices) {
    // With no backend installed the table's slots answer as if nothing is attached, yet close
    // still reports success.
    winbackend::UseUsbBackend(nullptr);
    const TransportTable t = winbackend::BackendTransportTable();
    char productText[32] = {}, serial[16] = {};
    EXPECT_EQ(kUsbNoDevice, t.UsbOpenDevice(0, 0, "vurerud", 1, 2, productText, serial));
    // The index range is checked even with no backend installed.
    EXPECT_EQ(kUsbBadArgument, t.UsbOpenDevice(8, 0, "vurerud", 1, 2, productText, serial));
    EXPECT_EQ(kUsbNotOpen, t.UsbIsOpen(0));
    EXPECT_EQ(0, t.UsbCloseDevice(0));

    // Installing the fixture's backend makes the same table reach the device open at index 0; the
    // reset to null at the end keeps later tests from using this fixture's backend.
    winbackend::UseUsbBackend(&backend);
    EXPECT_EQ(0, t.UsbIsOpen(0));
    EXPECT_EQ(0, t.UsbNoOperation(0));
    EXPECT_EQ(0, t.UsbSetTimeout(0, 1, 10));
    EXPECT_EQ(0, t.UsbGetVersionStrings(0, nullptr, nullptr, 0, nullptr));
    winbackend::UseUsbBackend(nullptr);
}

}  // namespace
