// The decision logic of the Wine host binding, with the system calls replaced.

#include "wine_binding.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Fake {
    bool underWine = true;
    bool moduleThere = true;
    bool hasEntry = true;
    int entryResult = 0;
    int loads = 0;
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
void* Load() {
    ++g_fake.loads;
    return g_fake.moduleThere ? &g_moduleToken : nullptr;
}
int Entry(TransportTable* table) {
    ++g_fake.entryCalls;
    g_fake.seenTable = table;
    if (g_fake.entryResult >= 0) table->hostFlag = 1;
    return g_fake.entryResult;
}
WineHostEntryFn Find(void* module) {
    EXPECT_EQ(&g_moduleToken, module);
    return g_fake.hasEntry ? &Entry : nullptr;
}
void Message(const char* text, const char* caption) {
    g_fake.messages.push_back(text);
    g_fake.captions.push_back(caption);
}

const WineBindingOps kOps = {UnderWine, Load, Find, Message};

class WineBinding : public ::testing::Test {
  protected:
    void SetUp() override { g_fake = Fake{}; }
    TransportTable table{};
};

TEST_F(WineBinding, NotUnderWineNothingIsLoaded) {
    g_fake.underWine = false;
    EXPECT_EQ(-1, BindWineTransportWith(&table, kOps));
    EXPECT_EQ(0, g_fake.loads);
}

TEST_F(WineBinding, MissingModuleKeepsTheTable) {
    g_fake.moduleThere = false;
    EXPECT_EQ(-1, BindWineTransportWith(&table, kOps));
    EXPECT_EQ(1, g_fake.loads);
    EXPECT_EQ(0, table.hostFlag);
}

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
    EXPECT_EQ(-2, BindWineTransportWith(&table, kOps));
    ASSERT_EQ(1u, g_fake.messages.size());
    EXPECT_EQ(
        "The Tessarin software appears to be running under Wine,\n"
        "however, bvusbhost.dll.so reported error code -4.",
        g_fake.messages[0]);
    EXPECT_EQ("Tessarin 770", g_fake.captions[0]);
    EXPECT_EQ(0, table.hostFlag);
}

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
