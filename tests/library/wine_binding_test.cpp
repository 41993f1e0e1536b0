// The decision logic of the Wine host binding, with the system calls replaced.

#include "wine_binding.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Holds the settings that steer the replaced system calls, plus the counters and logs the tests
// read back. SetUp resets it to these defaults before each test.
struct Fake {
    bool underWine = true;
    bool inOwnFolder = true;
    bool onSearchPath = false;
    bool hasEntry = true;
    int entryResult = 0;
    int loads = 0;
    std::vector<std::string> order;  // where the loads looked
    int entryCalls = 0;
    TransportTable* seenTable = nullptr;
    std::vector<std::string> messages;
    std::vector<std::string> captions;
};

Fake g_fake;
int g_moduleToken;

bool UnderWine() {
    return g_fake.underWine;
}
// Both loaders log where they looked and return the shared token when the module is to be found
// there, so the tests can check the search order.
void* LoadOwn() {
    ++g_fake.loads;
    g_fake.order.push_back("own folder");
    return g_fake.inOwnFolder ? &g_moduleToken : nullptr;
}
void* LoadByName() {
    ++g_fake.loads;
    g_fake.order.push_back("by name");
    return g_fake.onSearchPath ? &g_moduleToken : nullptr;
}
int Entry(TransportTable* table) {
    ++g_fake.entryCalls;
    g_fake.seenTable = table;
    if (g_fake.entryResult >= 0) table->hostFlag = 1;
    return g_fake.entryResult;
}
// Checks that the binding asks for the entry point of the module it actually loaded.
WineHostEntryFn Find(void* module) {
    EXPECT_EQ(&g_moduleToken, module);
    return g_fake.hasEntry ? &Entry : nullptr;
}
void Message(const char* text, const char* caption) {
    g_fake.messages.push_back(text);
    g_fake.captions.push_back(caption);
}

const WineBindingOps kOps = {UnderWine, LoadOwn, LoadByName, Find, Message};

class WineBinding : public ::testing::Test {
  protected:
    void SetUp() override { g_fake = Fake{}; }
    TransportTable table{};
};

TEST_F(WineBinding, NotUnderWineNothingIsLoaded) {
    g_fake.underWine = false;
    g_fake.onSearchPath = true;
    // When not under Wine, the binding returns -1 before any load, even though the module could be
    // found by name.
    EXPECT_EQ(-1, BindWineTransportWith(&table, kOps));
    EXPECT_EQ(0, g_fake.loads);
}

TEST_F(WineBinding, MissingModuleKeepsTheTable) {
    g_fake.inOwnFolder = false;
    EXPECT_EQ(-1, BindWineTransportWith(&table, kOps));
    // Both places are tried, own folder first. Finding nothing gives -1 and leaves the table
    // untouched.
    EXPECT_EQ((std::vector<std::string>{"own folder", "by name"}), g_fake.order);
    EXPECT_EQ(0, table.hostFlag);
}

// Under Wine a user may install the module where the DLL search finds it by name.
TEST_F(WineBinding, ModuleOnlyOnTheSearchPathIsFoundByName) {
    g_fake.inOwnFolder = false;
    g_fake.onSearchPath = true;
    EXPECT_EQ(0, BindWineTransportWith(&table, kOps));
    EXPECT_EQ((std::vector<std::string>{"own folder", "by name"}), g_fake.order);
    EXPECT_EQ(1, table.hostFlag);
}

// Once the own folder yields the module, the search by name is never tried.
TEST_F(WineBinding, OwnFolderComesFirst) {
    g_fake.onSearchPath = true;
    EXPECT_EQ(0, BindWineTransportWith(&table, kOps));
    EXPECT_EQ((std::vector<std::string>{"own folder"}), g_fake.order);
}

// A module without the entry point still counts as success, and no message is shown.
TEST_F(WineBinding, ModuleWithoutEntryIsNoError) {
    g_fake.hasEntry = false;
    EXPECT_EQ(0, BindWineTransportWith(&table, kOps));
    EXPECT_TRUE(g_fake.messages.empty());
}

TEST_F(WineBinding, AcceptingModuleGetsTheTable) {
    EXPECT_EQ(0, BindWineTransportWith(&table, kOps));
    EXPECT_EQ(&table, g_fake.seenTable);
    EXPECT_EQ(1, table.hostFlag);
    EXPECT_TRUE(g_fake.messages.empty());
}

TEST_F(WineBinding, RefusalIsReportedWithTheCode) {
    g_fake.entryResult = -4;
    // A negative entry result gives -2 and exactly one message quoting the code, under the caption
    // "Tessarin 770", and the host flag stays 0.
    EXPECT_EQ(-2, BindWineTransportWith(&table, kOps));
    ASSERT_EQ(1u, g_fake.messages.size());
    EXPECT_EQ(
        "The Tessarin software appears to be running under Wine,\n"
        "however, bvusbhost.dll.so reported error code -4.",
        g_fake.messages[0]);
    EXPECT_EQ("Tessarin 770", g_fake.captions[0]);
    EXPECT_EQ(0, table.hostFlag);
}

// Only the first Run loads the module and reports. Later Runs return 0 without loading or
// reporting, which gives one load and one message. Reset allows one more full attempt.
TEST_F(WineBinding, OnceTriesOnlyOnceAndReportsOnce) {
    g_fake.entryResult = -2;
    WineBindingOnce once;
    EXPECT_EQ(-2, once.Run(&table, kOps));
    EXPECT_EQ(0, once.Run(&table, kOps));
    EXPECT_EQ(0, once.Run(&table, kOps));
    EXPECT_EQ(1, g_fake.loads);
    EXPECT_EQ(1u, g_fake.messages.size());
    once.Reset();
    EXPECT_EQ(-2, once.Run(&table, kOps));
    EXPECT_EQ(2u, g_fake.messages.size());
}

}  // namespace
