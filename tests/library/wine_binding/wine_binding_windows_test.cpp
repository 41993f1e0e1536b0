// The Windows binding of the Wine host module, run under Wine with a stand-in module
// next to the test program (see fake_host_module.cpp).

#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "transport/transport_table.h"
#include "ts770lib.h"
#include "wine_binding.h"

namespace {

// Messages the binding would show, stored as "caption|text" so one comparison checks both parts.
std::vector<std::string> g_messages;
void RecordMessage(const char* text, const char* caption) {
    g_messages.push_back(std::string(caption) + "|" + text);
}

class WineBindingWindows : public ::testing::Test {
  protected:
    // The hook keeps messages off the screen and resetting the binding lets each test bind afresh.
    // The table carries the size and interface version that the module checks.
    void SetUp() override {
        g_messages.clear();
        SetWineMessageHook(&RecordMessage);
        ResetWineBindingForTests();
        table.size = kTransportTableSize;
        table.interfaceVersion = kTransportInterfaceVersion;
    }
    void TearDown() override { SetWineMessageHook(nullptr); }
    TransportTable table{};
};

TEST_F(WineBindingWindows, RunsUnderWine) {
    HMODULE ntdll = GetModuleHandleA("ntdll.dll");
    ASSERT_NE(nullptr, GetProcAddress(ntdll, "wine_get_version"));
}

TEST_F(WineBindingWindows, ModuleInOurFolderTakesTheTable) {
    EXPECT_EQ(0, BindWineTransport(&table));
    EXPECT_EQ(1, table.hostFlag);
    EXPECT_TRUE(g_messages.empty());
}

TEST_F(WineBindingWindows, RefusalIsShownOnceAndNeverRetried) {
    table.interfaceVersion = 0x00040000;
    const UINT before = SetErrorMode(SEM_FAILCRITICALERRORS);
    SetErrorMode(before | SEM_FAILCRITICALERRORS);
    EXPECT_EQ(-2, BindWineTransport(&table));
    EXPECT_EQ(0, table.hostFlag);
    ASSERT_EQ(1u, g_messages.size());
    EXPECT_EQ(
        "Tessarin 770|The Tessarin software appears to be running under Wine,\n"
        "however, bvusbhost.dll.so reported error code -4.",
        g_messages[0]);
    // The error mode is what it was before the probe.
    EXPECT_EQ(before | SEM_FAILCRITICALERRORS, GetErrorMode());
    SetErrorMode(before);

    // Later calls return 0, without trying the module again or showing a second message.
    EXPECT_EQ(0, BindWineTransport(&table));
    EXPECT_EQ(1u, g_messages.size());
}

TEST_F(WineBindingWindows, FirstOpenBindsTheLibrarysTable) {
    g_transport.hostFlag = 0;
    char serial[8];
    // Opening device 0 binds the library's own table first, so the host flag is set even though
    // the open fails.
    TS770_OpenDevice(0, serial);  // no instrument: the open itself fails
    EXPECT_EQ(1, g_transport.hostFlag);
    EXPECT_TRUE(g_messages.empty());
    g_transport.hostFlag = 0;
}

}  // namespace
