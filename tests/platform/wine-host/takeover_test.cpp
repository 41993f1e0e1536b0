// The checks and writes of bvusbhostentry, natively: nothing is written before the
// checks pass, and a passed table gets the host flag and the module's 18 functions.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "libusb_backend.h"
#include "table_takeover.h"

namespace {

// Records the byte count the last probe was asked about, so a test can check that
// TakeOverTransportTable probed exactly kTransportTableSize bytes, or never probed at all.
size_t g_probedBytes = 0;
bool Writable(void*, size_t bytes) {
    g_probedBytes = bytes;
    return true;
}
bool ReadOnly(void*, size_t bytes) {
    g_probedBytes = bytes;
    return false;
}

// Builds a table as the Windows side hands it: zeroed, with size and version set, and every slot
// holding a distinct nonzero value (0x1000, 0x1001, ...), so any slot the take-over writes or
// skips can be told apart.
TransportTable WindowsTable() {
    TransportTable t;
    std::memset(&t, 0, sizeof t);
    t.size = kTransportTableSize;
    t.interfaceVersion = kTransportInterfaceVersion;
    // The slots are read as one run of pointer-sized words starting at UsbOpenDevice, so this
    // relies on the kTransportSlotCount slots lying consecutively from there.
    auto* slots = reinterpret_cast<uintptr_t*>(&t.UsbOpenDevice);
    for (int i = 0; i < kTransportSlotCount; ++i) slots[i] = 0x1000 + i;
    return t;
}

TEST(WineHostTakeOver, RefusalsLeaveTheTableUntouched) {
    struct Case {
        const char* what;
        bool (*probe)(void*, size_t);
        int32_t version;
        int expected;
    };
    const Case cases[] = {
        {"not writable", ReadOnly, kTransportInterfaceVersion, kHostTableNotWritable},
        {"older version", Writable, 0x00040000, kHostTableWrongVersion},
        {"newer version", Writable, 0x00060000, kHostTableWrongVersion},
        {"minor differs", Writable, 0x00050001, kHostTableWrongVersion},
    };
    for (const Case& c : cases) {
        TransportTable t = WindowsTable();
        t.interfaceVersion = c.version;
        // A byte copy taken before the call; the memcmp below proves a refusal writes nothing,
        // hostFlag included.
        const TransportTable before = t;
        g_probedBytes = 0;
        EXPECT_EQ(c.expected, TakeOverTransportTable(&t, c.probe)) << c.what;
        EXPECT_EQ(0, std::memcmp(&t, &before, sizeof t)) << c.what;
        // The version refusals use the Writable probe and still record kTransportTableSize, so the
        // writability probe runs even when the version is what fails.
        EXPECT_EQ(static_cast<size_t>(kTransportTableSize), g_probedBytes) << c.what;
    }
}

TEST(WineHostTakeOver, NullIsRefusedBeforeAnyProbe) {
    g_probedBytes = 0;
    EXPECT_EQ(kHostTableNull, TakeOverTransportTable(nullptr, Writable));
    // A null table is refused without the probe being called at all.
    EXPECT_EQ(0u, g_probedBytes);
}

TEST(WineHostTakeOver, AcceptedTableGetsFlagAndAllSlotsInOrder) {
    TransportTable t = WindowsTable();
    // Size is set far from kTransportTableSize; the success below shows the size field is neither
    // compared nor rewritten.
    t.size = 12345;  // not checked, not changed
    t.unused = 77;
    ASSERT_EQ(0, TakeOverTransportTable(&t, Writable));
    EXPECT_EQ(1, t.hostFlag);
    EXPECT_EQ(12345, t.size);
    EXPECT_EQ(77, t.unused);
    EXPECT_EQ(kTransportInterfaceVersion, t.interfaceVersion);
    // Slot i must hold the i-th of these 18 backend functions, so any reordering fails at that
    // slot's index.
    const void* expected[kTransportSlotCount] = {
        reinterpret_cast<void*>(&UsbOpenDevice),
        reinterpret_cast<void*>(&UsbGetDriverVersion),
        reinterpret_cast<void*>(&UsbGetFwVersion),
        reinterpret_cast<void*>(&UsbRegisterNotification),
        reinterpret_cast<void*>(&UsbGetMaxPacketSize),
        reinterpret_cast<void*>(&UsbGetStringDescriptor),
        reinterpret_cast<void*>(&UsbVendorRequest),
        reinterpret_cast<void*>(&UsbBulkRead),
        reinterpret_cast<void*>(&UsbBulkTransfer),
        reinterpret_cast<void*>(&UsbResetEndpoint),
        reinterpret_cast<void*>(&UsbCloseDevice),
        reinterpret_cast<void*>(&UsbIsOpen),
        reinterpret_cast<void*>(&UsbAbortEndpoint),
        reinterpret_cast<void*>(&UsbGetProductId),
        reinterpret_cast<void*>(&UsbGetVersionStrings),
        reinterpret_cast<void*>(&UsbNoOperation),
        reinterpret_cast<void*>(&UsbSetTimeout),
        reinterpret_cast<void*>(&UsbStartBulkReads),
    };
    // Reads the slots back as data pointers to match the element type of expected.
    const auto* slots = reinterpret_cast<void* const*>(&t.UsbOpenDevice);
    for (int i = 0; i < kTransportSlotCount; ++i) EXPECT_EQ(expected[i], slots[i]) << "slot " << i;
}

}  // namespace
