// The libusb back-end's answers that need no device: argument and state checks of every
// slot, the fixed answers of the slots that ask nobody, and cb_in with transfers that are
// not the back-end's own.

#include <gtest/gtest.h>
#include <libusb.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "libusb_backend.h"

namespace {

// Pairs a slot name for failure messages with a call that takes only the device index, so one loop
// can drive every slot.
struct SlotCase {
    const char* name;
    std::function<int(int devidx)> call;
};

// No device is open in these tests, so none of the read or request calls are expected to fill this
// buffer.
uint8_t g_buffer[64];

// Every slot listed takes a device index first. The other arguments are plausible values, so that
// only the index decides the answer.
std::vector<SlotCase> IndexCheckedSlots() {
    return {
        {"UsbGetFwVersion",
         [](int d) {
             int16_t a = 0, b = 0;
             return UsbGetFwVersion(d, &a, &b);
         }},
        {"UsbGetMaxPacketSize",
         [](int d) {
             uint16_t size = 0;
             return UsbGetMaxPacketSize(d, 1, &size);
         }},
        {"UsbGetStringDescriptor",
         [](int d) {
             char text[41];
             return UsbGetStringDescriptor(d, 2, text);
         }},
        {"UsbVendorRequest", [](int d) { return UsbVendorRequest(d, 1, 0xE3, 0, 0, 4, g_buffer); }},
        {"UsbBulkRead", [](int d) { return UsbBulkRead(d, 1, 64, g_buffer); }},
        {"UsbBulkTransfer", [](int d) { return UsbBulkTransfer(d, 1, 64, g_buffer); }},
        {"UsbResetEndpoint", [](int d) { return UsbResetEndpoint(d, 1); }},
        {"UsbIsOpen", [](int d) { return UsbIsOpen(d); }},
        {"UsbAbortEndpoint", [](int d) { return UsbAbortEndpoint(d, 1); }},
        {"UsbGetProductId",
         [](int d) {
             int16_t id = 0;
             return UsbGetProductId(d, &id);
         }},
        {"UsbSetTimeout", [](int d) { return UsbSetTimeout(d, 1, 100); }},
        {"UsbStartBulkReads", [](int d) { return UsbStartBulkReads(d, 1, 4194304, 3); }},
    };
}

TEST(LibusbBackendArgs, IndexOutsideZeroToSevenIsABadArgument) {
    for (const SlotCase& c : IndexCheckedSlots()) {
        // Indices -1, 8 and 1000 fall outside 0 to 7 and give kUsbBadArgument from every slot;
        // open and close are checked the same way below.
        for (int d : {-1, 8, 1000}) EXPECT_EQ(c.call(d), kUsbBadArgument) << c.name << " " << d;
    }
    for (int d : {-1, 8}) {
        EXPECT_EQ(UsbOpenDevice(d, 0, "vurerud", 1, 2, nullptr, nullptr), kUsbBadArgument);
        EXPECT_EQ(UsbCloseDevice(d), kUsbBadArgument);
    }
}

TEST(LibusbBackendArgs, IndexThatIsNotOpenIsReported) {
    for (const SlotCase& c : IndexCheckedSlots()) {
        // 0 and 7 are the two ends of the valid range but are never opened here, so every slot
        // reports kUsbNotOpen rather than a bad argument.
        for (int d : {0, 7}) EXPECT_EQ(c.call(d), kUsbNotOpen) << c.name << " " << d;
    }
}

TEST(LibusbBackendArgs, ClosingAnIndexThatIsNotOpenSucceeds) {
    // Closing the same index twice succeeds both times, and the index still reads as not open.
    EXPECT_EQ(UsbCloseDevice(3), 0);
    EXPECT_EQ(UsbCloseDevice(3), 0);
    EXPECT_EQ(UsbIsOpen(3), kUsbNotOpen);
}

TEST(LibusbBackendArgs, SlotsThatAskNobodyAnswerAtOnce) {
    int version = 0;
    EXPECT_EQ(UsbGetDriverVersion(9, &version), 0);  // checks nothing
    EXPECT_EQ(version, 1);  // a Windows-style driver check would refuse this
    EXPECT_EQ(UsbGetDriverVersion(0, nullptr), 0);
    void* notification = &version;
    // Returns 0 and leaves the pointer as it was, even with index -1 and a null argument.
    EXPECT_EQ(UsbRegisterNotification(-1, nullptr, &notification), 0);
    EXPECT_EQ(notification, &version);  // nothing written
    EXPECT_EQ(UsbNoOperation(5), 0);
}

TEST(LibusbBackendArgs, VersionStringsNameTheBackEnd) {
    char name[256];
    char version[24];
    // Both buffers start as 'x', so any untouched byte shows.
    std::memset(name, 'x', sizeof name);
    std::memset(version, 'x', sizeof version);
    int count = 7;
    // name becomes "libusb" with every later byte of the 256 zeroed. The version buffer holds two
    // 11-byte texts with terminators, at offsets 0 and 11, ending at byte 21. count is set to 0.
    EXPECT_EQ(UsbGetVersionStrings(0, name, version, 0, &count), 0);
    EXPECT_EQ(count, 0);
    EXPECT_STREQ(name, "libusb");
    for (size_t i = 6; i < sizeof name; ++i) ASSERT_EQ(name[i], 0) << i;
    EXPECT_STREQ(version, "00.00.0000");
    EXPECT_STREQ(version + 11, "01.00.0263");
    EXPECT_EQ(version[22], 'x');  // nothing past the second text
}

TEST(LibusbBackendArgs, VersionStringsWithAMissingBufferWriteOnlyTheCount) {
    char name[256] = "keep";
    int count = 5;
    // Without the version buffer, only the count is written and name is left as it was. All-null
    // arguments still return 0.
    EXPECT_EQ(UsbGetVersionStrings(0, name, nullptr, 0, &count), 0);
    EXPECT_EQ(count, 0);
    EXPECT_STREQ(name, "keep");
    EXPECT_EQ(UsbGetVersionStrings(0, nullptr, nullptr, 0, nullptr), 0);
}

TEST(LibusbBackendArgs, CallbackIgnoresTransfersThatAreNotTheBackEndsOwn) {
    libusb_transfer* foreign = libusb_alloc_transfer(0);
    ASSERT_NE(foreign, nullptr);
    int devidx = 0;
    foreign->status = LIBUSB_TRANSFER_COMPLETED;
    // cb_in gets a transfer not allocated by the back-end, first with no user data, then with
    // index 0 of a device that is not open, then with index 9, outside the range. None of these
    // may crash the test, and index 0 still reads as not open afterwards.
    for (void* userData : {static_cast<void*>(nullptr), static_cast<void*>(&devidx)}) {
        foreign->user_data = userData;
        cb_in(foreign);
    }
    int outOfRange = 9;
    foreign->user_data = &outOfRange;
    cb_in(foreign);
    libusb_free_transfer(foreign);
    uint8_t buffer[64];
    EXPECT_EQ(UsbBulkRead(0, 1, 64, buffer), kUsbNotOpen);  // and nothing became "open"
}

TEST(LibusbBackendArgs, TableHoldsTheSlotsInOrder) {
    TransportTable table{};
    FillTransportSlots(table);
    EXPECT_EQ(table.size, 0);  // header fields untouched
    EXPECT_EQ(table.UsbOpenDevice, &UsbOpenDevice);
    EXPECT_EQ(table.UsbBulkRead, &UsbBulkRead);
    EXPECT_EQ(table.UsbCloseDevice, &UsbCloseDevice);
    EXPECT_EQ(table.UsbStartBulkReads, &UsbStartBulkReads);
    // Reads the slots as a contiguous array of pointers starting at UsbOpenDevice, so every one of
    // the kTransportSlotCount entries must be filled.
    const auto* slots = reinterpret_cast<const void* const*>(&table.UsbOpenDevice);
    for (int i = 0; i < kTransportSlotCount; ++i) EXPECT_NE(slots[i], nullptr) << i;
}

}  // namespace
