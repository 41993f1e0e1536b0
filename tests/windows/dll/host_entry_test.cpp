// bvusbhost.dll.so under Wine, loaded by name from the test program's folder like the
// library loads it: the entry's refusals, the take-over of a good table, and calls
// through the taken-over slots (which checks the calling convention across the border).

#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <string>

#include "transport/transport_table.h"

namespace {

using EntryFn = int (*)(void* table);

// Keeps the program's path up to and including its last backslash, so the host module is looked up
// beside the program. If there is no backslash, npos + 1 wraps to 0 and the folder is empty.
std::wstring OwnFolder() {
    wchar_t path[MAX_PATH];
    const DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring folder(path, n);
    return folder.substr(0, folder.find_last_of(L'\\') + 1);
}

class HostEntry : public ::testing::Test {
  protected:
    // Runs once for the whole suite. module_ and entry_ are static and shared by every test. The
    // module is never freed here, so slot addresses taken from it stay valid between tests.
    static void SetUpTestSuite() {
        // As the library looks for it: in the program's own folder, by either name.
        const std::wstring folder = OwnFolder();
        module_ = LoadLibraryW((folder + L"bvusbhost.dll").c_str());
        // Falls back to the Wine-side file name when the bare .dll name does not load.
        if (module_ == nullptr) module_ = LoadLibraryW((folder + L"bvusbhost.dll.so").c_str());
        if (module_ != nullptr) {
            entry_ = reinterpret_cast<EntryFn>(
                reinterpret_cast<void*>(GetProcAddress(module_, "bvusbhostentry")));
        }
    }
    // Fails each test up front rather than calling through a null entry_.
    void SetUp() override { ASSERT_NE(nullptr, entry_) << "bvusbhost.dll not loaded"; }

    // A table as a Windows library holds it: its own slots (here recognisable
    // addresses that are never called).
    static TransportTable WindowsTable() {
        TransportTable t;
        std::memset(&t, 0, sizeof t);
        t.size = kTransportTableSize;
        t.interfaceVersion = kTransportInterfaceVersion;
        // Treats the slots as a uintptr_t array starting at UsbOpenDevice. This relies on the
        // kTransportSlotCount slots being adjacent and pointer-sized. Slot i holds 0x1000 + i, so
        // any slot the entry replaces is easy to tell apart.
        auto* slots = reinterpret_cast<uintptr_t*>(&t.UsbOpenDevice);
        for (int i = 0; i < kTransportSlotCount; ++i) slots[i] = 0x1000 + i;
        return t;
    }

    static HMODULE module_;
    static EntryFn entry_;
};
HMODULE HostEntry::module_ = nullptr;
EntryFn HostEntry::entry_ = nullptr;

TEST_F(HostEntry, NullTableIsMinusOne) {
    EXPECT_EQ(-1, entry_(nullptr));
}

// The table is copied into a page and the page is then made read-only. The entry must notice it
// cannot write, return -2 and leave every byte as it was.
TEST_F(HostEntry, ReadOnlyTableIsMinusTwoAndUntouched) {
    void* page = VirtualAlloc(nullptr, 4096, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
    ASSERT_NE(nullptr, page);
    const TransportTable original = WindowsTable();
    std::memcpy(page, &original, sizeof original);
    DWORD previous = 0;
    ASSERT_TRUE(VirtualProtect(page, 4096, PAGE_READONLY, &previous));
    EXPECT_EQ(-2, entry_(page));
    EXPECT_EQ(0, std::memcmp(page, &original, sizeof original));
    VirtualFree(page, 0, MEM_RELEASE);
}

TEST_F(HostEntry, TableEndingInAReadOnlyPageIsMinusTwo) {
    // Only the last bytes of the 160 are protected: the whole table is probed.
    char* pages =
        static_cast<char*>(VirtualAlloc(nullptr, 8192, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
    ASSERT_NE(nullptr, pages);
    // The table starts 80 bytes before the second page. Bytes 0 to 79 of its 160 stay writable and
    // bytes 80 to 159 fall into the page protected below, so a check of only the table's start
    // would pass.
    char* table = pages + 4096 - 80;
    const TransportTable original = WindowsTable();
    std::memcpy(table, &original, sizeof original);
    DWORD previous = 0;
    ASSERT_TRUE(VirtualProtect(pages + 4096, 4096, PAGE_READONLY, &previous));
    EXPECT_EQ(-2, entry_(table));
    EXPECT_EQ(0, std::memcmp(table, &original, sizeof original));
    VirtualFree(pages, 0, MEM_RELEASE);
}

TEST_F(HostEntry, OtherInterfaceVersionIsMinusFourAndUntouched) {
    // Each value differs from kTransportInterfaceVersion, 0 included. For every one, hostFlag must
    // stay 0 and the whole table must stay byte for byte unchanged.
    for (int32_t version : {0x00040000, 0x00050001, 0x00060000, 0}) {
        TransportTable t = WindowsTable();
        t.interfaceVersion = version;
        const TransportTable original = t;
        EXPECT_EQ(-4, entry_(&t)) << std::hex << version;
        EXPECT_EQ(0, t.hostFlag);
        EXPECT_EQ(0, std::memcmp(&t, &original, sizeof t));
    }
}

TEST_F(HostEntry, GoodTableGetsTheFlagAndAllEighteenSlots) {
    TransportTable t = WindowsTable();
    t.size = 0;  // the size field is not checked
    EXPECT_EQ(0, entry_(&t));
    EXPECT_EQ(1, t.hostFlag);
    EXPECT_EQ(0, t.size);
    EXPECT_EQ(kTransportInterfaceVersion, t.interfaceVersion);
    // The entry keeps the caller's size and interfaceVersion fields and replaces only the flag and
    // the slots.
    const auto* slots = reinterpret_cast<const uintptr_t*>(&t.UsbOpenDevice);
    for (int i = 0; i < kTransportSlotCount; ++i) {
        EXPECT_NE(0x1000u + i, slots[i]) << "slot " << i << " not replaced";
        // For code inside a loaded module, VirtualQuery's AllocationBase is the module's base,
        // which equals its HMODULE. That proves each slot points into bvusbhost rather than
        // elsewhere.
        MEMORY_BASIC_INFORMATION info{};
        ASSERT_NE(0u, VirtualQuery(reinterpret_cast<void*>(slots[i]), &info, sizeof info));
        EXPECT_EQ(module_, static_cast<HMODULE>(info.AllocationBase))
            << "slot " << i << " is not the module's";
    }
}

TEST_F(HostEntry, TakenOverSlotsAnswerAcrossTheBorder) {
    TransportTable t = WindowsTable();
    ASSERT_EQ(0, entry_(&t));
    int version = 0;
    EXPECT_EQ(0, t.UsbGetDriverVersion(5, &version));
    EXPECT_EQ(1, version);
    EXPECT_EQ(0, t.UsbNoOperation(3));
    // Index 8 is rejected as a bad argument while index 7 is accepted but not open, so these two
    // calls sit on either side of the host's index check.
    EXPECT_EQ(kUsbBadArgument, t.UsbIsOpen(8));
    EXPECT_EQ(kUsbNotOpen, t.UsbIsOpen(7));
    EXPECT_EQ(kUsbNotOpen, t.UsbStartBulkReads(2, 1, kStreamBufferBytes, 3));
    EXPECT_EQ(0, t.UsbCloseDevice(6));
    char product[32] = {};
    char serial[16] = {};
    EXPECT_EQ(kUsbBadArgument, t.UsbOpenDevice(9, 0, "vurerud", 1, 2, product, serial));

    char name[256];
    char versionText[24];
    // Both buffers are pre-filled with 'x', so the string checks below prove the slot wrote each
    // text together with its terminator.
    std::memset(name, 'x', sizeof name);
    std::memset(versionText, 'x', sizeof versionText);
    int count = 5;
    EXPECT_EQ(0, t.UsbGetVersionStrings(0, name, versionText, 0, &count));
    EXPECT_EQ(0, count);
    EXPECT_STREQ("libusb", name);
    EXPECT_STREQ("00.00.0000", versionText);
    // The first version text is 10 characters plus its NUL, so the second text starts at offset 11
    // of the same buffer.
    EXPECT_STREQ("01.00.0263", versionText + 11);
}

// Checks only that cb_in is exported by name; it is not called.
TEST_F(HostEntry, CompletionCallbackIsExported) {
    EXPECT_NE(nullptr, reinterpret_cast<void*>(GetProcAddress(module_, "cb_in")));
}

}  // namespace
