// The in-process transport back-end over the simulated instrument.
#include "transport_adapter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "instrument.h"

namespace {

class AdapterTest : public ::testing::Test {
  protected:
    sim::Instrument inst;
    sim::TransportAdapter adapter;
    // The fixture's product and serial buffers serve both as the filters Open passes and as the
    // place where the found identity is written back.
    char product[32] = {};
    char serial[12] = {};

    int Open(int d) {
        // The index, vendor 0x2F3A and product 0x0770 are matched against the attached
        // instrument's identity.
        return g_transport.UsbOpenDevice(d, 0, "vurerud", 0x2F3A, 0x0770, product, serial);
    }
};

TEST_F(AdapterTest, OpenFindsOnlyAttachedConnectedInstruments) {
    // Index 1 is in range but has nothing attached; index 8 lies past the eight slots 0 to 7.
    EXPECT_EQ(Open(1), kUsbNoDevice);
    EXPECT_EQ(Open(8), kUsbBadArgument);
    adapter.Attach(1, &inst);
    // An unplugged instrument is not found, even when it is attached.
    inst.Unplug();
    EXPECT_EQ(Open(1), kUsbNoDevice);
    inst.Replug();
    EXPECT_EQ(Open(1), 0);
    EXPECT_STREQ(product, "Tessarin 770");
    // The serial comes back as 7 characters plus a terminating zero within the 8 bytes compared.
    EXPECT_EQ(std::string(serial, 8), std::string("1000001\0", 8));
    EXPECT_EQ(g_transport.UsbIsOpen(1), 0);
    EXPECT_EQ(g_transport.UsbIsOpen(2), kUsbNotOpen);
    std::memset(serial, 0, sizeof serial);
    // Opening an index that is already open fails with kUsbAlreadyOpen but still writes the serial
    // into the cleared buffer.
    EXPECT_EQ(Open(1), kUsbAlreadyOpen);
    EXPECT_STREQ(serial, "1000001");  // still reported
    EXPECT_EQ(g_transport.UsbCloseDevice(1), 0);
    EXPECT_EQ(g_transport.UsbIsOpen(1), kUsbNotOpen);
    EXPECT_EQ(g_transport.UsbCloseDevice(1), 0);  // closing a closed index is fine
}

TEST_F(AdapterTest, FiltersAreComparedTrimmed) {
    adapter.Attach(0, &inst);
    // Spaces around the filter are trimmed, so " 1000001 " matches the serial.
    std::snprintf(serial, sizeof serial, " 1000001 ");
    EXPECT_EQ(Open(0), 0);
    g_transport.UsbCloseDevice(0);
    std::snprintf(serial, sizeof serial, "999");
    EXPECT_EQ(Open(0), kUsbFilterMismatch);
    // With the serial filter cleared, the product filter alone decides, and "Other" does not
    // match.
    serial[0] = 0;
    std::snprintf(product, sizeof product, "Other");
    EXPECT_EQ(Open(0), kUsbFilterMismatch);
}

TEST_F(AdapterTest, IdentityWithIdsMustMatchTheRequest) {
    sim::UsbIdentity id = inst.Identity();
    // A wrong vendor id hides the instrument even when the product id is right.
    id.vendorId = 0x1234;
    id.productId = 0x0770;
    inst.SetIdentity(id);
    adapter.Attach(0, &inst);
    EXPECT_EQ(Open(0), kUsbNoDevice);
    id.vendorId = 0x2F3A;
    id.productId = 0x0771;  // the long-serial product id
    id.serial = "ABCDEFGHIJKLMN";
    inst.SetIdentity(id);
    EXPECT_EQ(g_transport.UsbOpenDevice(0, 0, "vurerud", 0x2F3A, 0x0771, product, serial), 0);
    // The 14-character serial fills the 12-byte buffer with its first 12 characters and no
    // terminator.
    EXPECT_EQ(std::string(serial, 12), "ABCDEFGHIJKL");
}

TEST_F(AdapterTest, InjectedSlotResults) {
    adapter.Attach(0, &inst);
    // Without a call number, the injected result hits only the next call; the call after it
    // succeeds.
    adapter.FailSlot(sim::kSlotOpenDevice, 0, kUsbDeviceBusy);
    EXPECT_EQ(Open(0), kUsbDeviceBusy);
    EXPECT_EQ(Open(0), 0);
    // With 2, the first call passes, the second returns kUsbNotOpen and the third passes again.
    adapter.FailSlot(sim::kSlotIsOpen, 0, kUsbNotOpen, 2);
    EXPECT_EQ(g_transport.UsbIsOpen(0), 0);
    EXPECT_EQ(g_transport.UsbIsOpen(0), kUsbNotOpen);
    EXPECT_EQ(g_transport.UsbIsOpen(0), 0);
}

TEST_F(AdapterTest, DeviceQueriesAnswerFromTheIdentity) {
    adapter.Attach(0, &inst);
    ASSERT_EQ(Open(0), 0);
    int driver = 0;
    EXPECT_EQ(g_transport.UsbGetDriverVersion(0, &driver), 0);
    EXPECT_EQ(driver, 0x01000000);
    int16_t major = -1, minor = -1;
    EXPECT_EQ(g_transport.UsbGetFwVersion(0, &major, &minor), 0);
    EXPECT_EQ(major, 0);
    EXPECT_EQ(minor, 30);
    uint16_t packet = 0;
    // Endpoint 1 reports 1024 bytes, and endpoint 2 is refused with kUsbBadEndpoint.
    EXPECT_EQ(g_transport.UsbGetMaxPacketSize(0, 1, &packet), 0);
    EXPECT_EQ(packet, 1024);
    EXPECT_EQ(g_transport.UsbGetMaxPacketSize(0, 2, &packet), kUsbBadEndpoint);
    char text[40];
    // String descriptor 2 is the serial; index 9 is rejected.
    EXPECT_EQ(g_transport.UsbGetStringDescriptor(0, 2, text), 0);
    EXPECT_STREQ(text, "1000001");
    EXPECT_EQ(g_transport.UsbGetStringDescriptor(0, 9, text), kUsbBadArgument);
    void* handle = nullptr;
    // A device index of -1 is rejected with kUsbBadArgument.
    EXPECT_EQ(g_transport.UsbRegisterNotification(-1, &driver, &handle), kUsbBadArgument);
}

TEST_F(AdapterTest, VendorRequestsAreRecordedWithTheirBytes) {
    adapter.Attach(0, &inst);
    uint32_t word = 0x11223344;
    // Direction 0 writes and 1 reads. Before Open the request is refused with kUsbNotOpen.
    EXPECT_EQ(g_transport.UsbVendorRequest(0, 0, 0xE3, 0x44, 0, 4, &word), kUsbNotOpen);
    adapter.Open(0);
    // Clearing the log after Open leaves exactly the three requests below in it.
    adapter.ClearCalls();
    EXPECT_GE(g_transport.UsbVendorRequest(0, 0, 0xE3, 0x44, 0, 4, &word), 0);
    uint32_t back = 0;
    EXPECT_GE(g_transport.UsbVendorRequest(0, 1, 0xE3, 0x44, 0, 4, &back), 0);
    // Reading 0x44 back returns the word just written.
    EXPECT_EQ(back, word);
    // From here on, reads of 0x44 fail on the instrument and come back as kUsbControlFail.
    inst.FailAccess(0x44, sim::Access::Read);
    EXPECT_EQ(g_transport.UsbVendorRequest(0, 1, 0xE3, 0x44, 0, 4, &back), kUsbControlFail);
    std::vector<sim::SlotCall> calls = adapter.Calls();
    ASSERT_EQ(calls.size(), 3u);
    // The recorded bytes are the word's memory, 44 33 22 11 for 0x11223344, which holds on a
    // little-endian host.
    EXPECT_EQ(calls[0].bytes, (std::vector<uint8_t>{0x44, 0x33, 0x22, 0x11}));
    EXPECT_FALSE(calls[0].in);
    EXPECT_EQ(calls[1].bytes, calls[0].bytes);
    EXPECT_TRUE(calls[1].in);
    EXPECT_EQ(calls[2].result, kUsbControlFail);
    // Two of the three logged calls are reads of 0x44, and that is the count this query returns.
    // All three count as vendor requests on index 0.
    EXPECT_EQ(adapter.RegisterCalls(0x44, true).size(), 2u);
    EXPECT_EQ(adapter.CountCalls(sim::kSlotVendorRequest, 0), 3);
}

class FixedSource : public sim::BulkSource {
  public:
    // Read writes no bytes. It reports the smaller of capacity and available and keeps the
    // capacity it was asked for.
    long Read(uint8_t*, size_t capacity) override {
        lastCapacity = capacity;
        return static_cast<long>(capacity < available ? capacity : available);
    }
    size_t available = 1 << 20;
    size_t lastCapacity = 0;
};

TEST_F(AdapterTest, StreamingReadsCompleteWithTheQueuedSize) {
    adapter.Attach(0, &inst);
    adapter.Open(0);
    auto source = std::make_shared<FixedSource>();
    inst.SetBulkSource(source);
    std::vector<uint8_t> buffer(kStreamBufferBytes);
    // Not streaming: one synchronous transfer of the asked size.
    EXPECT_EQ(g_transport.UsbBulkRead(0, 1, 65536, buffer.data()), 65536);
    EXPECT_EQ(g_transport.UsbStartBulkReads(0, 1, kStreamBufferBytes, 3), 0);
    EXPECT_TRUE(adapter.Streaming(0));
    // The two buffers were queued with 4 MiB: each completes with up to that much,
    // then is queued again with the caller's size.
    EXPECT_EQ(g_transport.UsbBulkRead(0, 1, 65536, buffer.data()), 1 << 20);
    EXPECT_EQ(source->lastCapacity, static_cast<size_t>(kStreamBufferBytes));
    EXPECT_EQ(g_transport.UsbBulkRead(0, 1, 65536, buffer.data()), 1 << 20);
    // The first buffer was requeued with 65536 by the first streaming read, so this read gets
    // 65536 even though it asks for 131072.
    EXPECT_EQ(g_transport.UsbBulkRead(0, 1, 131072, buffer.data()), 65536);
    source->available = 0;
    EXPECT_EQ(g_transport.UsbBulkRead(0, 1, 65536, buffer.data()), 0);  // nothing ready
    inst.FailBulkIn();
    EXPECT_EQ(g_transport.UsbBulkRead(0, 1, 65536, buffer.data()), kUsbTransferFail);
    // Starting with a count of 0 ends streaming.
    EXPECT_EQ(g_transport.UsbStartBulkReads(0, 1, kStreamBufferBytes, 0), 0);
    EXPECT_FALSE(adapter.Streaming(0));
}

TEST(AdapterLifetimeTest, RestoresThePreviousTable) {
    // The table is copied by value, so it keeps the entries that were installed before the adapter
    // existed.
    TransportTable before = g_transport;
    {
        sim::TransportAdapter adapter;
        // While the adapter lives, its own functions replace entries in the global table.
        EXPECT_NE(g_transport.UsbOpenDevice, before.UsbOpenDevice);
        adapter.SetHostFlag(true);
        EXPECT_EQ(g_transport.hostFlag, 1);
    }
    // Destruction puts every checked entry and the host flag back as they were.
    EXPECT_EQ(g_transport.UsbOpenDevice, before.UsbOpenDevice);
    EXPECT_EQ(g_transport.UsbIsOpen, before.UsbIsOpen);
    EXPECT_EQ(g_transport.hostFlag, before.hostFlag);
}

TEST(NoDeviceBackendTest, FindsNothing) {
    // Without an adapter, the default table has size 160 and interface version 0x00050000, and it
    // finds no device on any of the eight indexes.
    EXPECT_EQ(g_transport.size, 160);
    EXPECT_EQ(g_transport.interfaceVersion, 0x00050000);
    char product[32] = {}, serial[8] = {};
    for (int d = 0; d < 8; ++d) {
        EXPECT_EQ(g_transport.UsbOpenDevice(d, 0, "vurerud", 1, 2, product, serial), kUsbNoDevice);
        EXPECT_EQ(g_transport.UsbIsOpen(d), kUsbNotOpen);
        // Closing an index that was never opened still returns 0.
        EXPECT_EQ(g_transport.UsbCloseDevice(d), 0);
    }
    EXPECT_EQ(g_transport.UsbOpenDevice(8, 0, "vurerud", 1, 2, product, serial), kUsbBadArgument);
    // Index 8 and index -1 are both out of range, so they give kUsbBadArgument rather than
    // kUsbNoDevice.
    EXPECT_EQ(g_transport.UsbIsOpen(-1), kUsbBadArgument);
    uint32_t word = 0;
    EXPECT_EQ(g_transport.UsbVendorRequest(0, 1, 0xE3, 0, 0, 4, &word), kUsbNotOpen);
    EXPECT_EQ(g_transport.UsbNoOperation(0), 0);
}

}  // namespace
