/*
 * Tests the firmware-update helpers. IsUpdateNeeded always reports 0, and the start-button and
 * close decisions are checked case by case. The accumulating log is also checked: it counts lines
 * and cuts long lines.
 */
#include "firmware_update_logic.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace service;

TEST(FirmwareUpdate, NeverOffered) {
    EXPECT_EQ(0, IsUpdateNeeded());
}

TEST(FirmwareUpdate, StartButtonAndClosing) {
    EXPECT_TRUE(StartUpdateEnabled(false, true, false));
    EXPECT_FALSE(StartUpdateEnabled(false, false, true));
    EXPECT_TRUE(StartUpdateEnabled(true, false, true)) << "unchanged while busy";
    EXPECT_FALSE(StartUpdateEnabled(true, true, false));

    // With the first flag false the window closes and do-not-ask is stored only when the second
    // flag is true; with it true nothing closes or is stored.
    CloseDecision d = DecideClose(false, true);
    EXPECT_TRUE(d.close);
    EXPECT_TRUE(d.storeDoNotAsk);
    d = DecideClose(false, false);
    EXPECT_TRUE(d.close);
    EXPECT_FALSE(d.storeDoNotAsk);
    d = DecideClose(true, true);
    EXPECT_FALSE(d.close);
    EXPECT_FALSE(d.storeDoNotAsk);
}

// The returned counts equal the newlines written: one for the formatted line, two for "a\nb\nc",
// none for empty text.
TEST(FirmwareUpdate, LogAccumulatesAndCountsLines) {
    FirmwareUpdateLog log;
    EXPECT_EQ(1, log.LogPrintf("Module %d: version %s\n", 2, "1.4"));
    EXPECT_EQ(2, log.AppendLog("a\nb\nc"));
    EXPECT_EQ(0, log.AppendLog(""));
    EXPECT_EQ("Module 2: version 1.4\na\nb\nc", log.Text());
}

TEST(FirmwareUpdate, LogLineIsCutAt2048Characters) {
    FirmwareUpdateLog log;
    const std::string longText(5000, 'z');
    log.LogPrintf("%s\n", longText.c_str());
    // 5000 characters are cut to kLogLineLimit - 1, and the trailing newline is lost with the cut;
    // a null format adds nothing and returns 0.
    EXPECT_EQ(std::string(kLogLineLimit - 1, 'z'), log.Text());
    EXPECT_EQ(0, log.LogPrintf(nullptr));
}

}  // namespace
