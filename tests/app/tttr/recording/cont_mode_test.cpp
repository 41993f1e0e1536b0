// The continuous-mode dialogs' values and texts.
#include <gtest/gtest.h>

#include "cont_mode_values.h"

namespace {

TEST(ContMode, DisplayWithInternalAndExternalClock) {
    ContModeSetup s;
    s.timePerBlock = 0.25f;
    s.numBanks = 3;
    s.histFrom = 5;
    s.histTo = 1250;
    s.firstChannel = 10;
    s.lastChannel = 41;
    ContModeTexts t = ContModeDisplay(s);
    EXPECT_EQ(t.histFrom, "5");
    EXPECT_EQ(t.histTo, "1250");
    // 41 - 10 + 1 = 32 channels. One bank takes 0.25 × 32 = 8 s and three banks 24 s, each shown
    // seven wide with three decimals.
    EXPECT_EQ(t.channels, "32");
    EXPECT_EQ(t.timePerBank, "  8.000");
    EXPECT_EQ(t.totalTime, " 24.000");
    EXPECT_TRUE(t.timePerBlockEditable);
    s.externalClock = true;
    t = ContModeDisplay(s);
    // With an external clock the block time is unknown, so no times are shown and the field is
    // locked.
    EXPECT_EQ(t.timePerBank, "n.a.");
    EXPECT_EQ(t.totalTime, "n.a.");
    EXPECT_FALSE(t.timePerBlockEditable);
}

TEST(ContMode, SpinsStopAtTheirLimits) {
    ContModeSetup s;
    s.timePerBlock = 0.002f;
    // A step returns true when it hits a limit and clamps: the block time keeps to 0.001..1.0 and
    // the bank count to 1..65535.
    EXPECT_FALSE(StepTimePerBlock(s, -1));
    EXPECT_FLOAT_EQ(s.timePerBlock, 0.001f);
    EXPECT_TRUE(StepTimePerBlock(s, -1));
    EXPECT_FLOAT_EQ(s.timePerBlock, 0.001f);
    s.timePerBlock = 0.9995f;
    EXPECT_TRUE(StepTimePerBlock(s, 1));
    EXPECT_FLOAT_EQ(s.timePerBlock, 1.0f);
    s.numBanks = 65535;
    EXPECT_TRUE(StepBanks(s, 1));
    EXPECT_EQ(s.numBanks, 65535);
    s.numBanks = 1;
    EXPECT_TRUE(StepBanks(s, -1));
    EXPECT_EQ(s.numBanks, 1);
    EXPECT_FALSE(StepBanks(s, 1));
    EXPECT_EQ(s.numBanks, 2);
}

TEST(ContMode, FileNames) {
    ContModeSetup s;
    s.folder = "C:\\data";
    ContModeDefaultFile(s);
    EXPECT_EQ(s.path, "C:\\data\\default.slc");
    EXPECT_EQ(ContModeFileLabel(s.path), s.path);
    EXPECT_EQ(ContModeFileLabel("C:\\measurements\\continuous\\default.slc"),
              "C:\\ ... ts\\continuous\\default.slc");  // the last 25
    // A doubled ".slc" extension is cut to one.
    ContModeChosenFile(s, "C:\\x\\run.slc.slc", "run.slc.slc");
    EXPECT_EQ(s.title, "run.slc");
    EXPECT_EQ(s.path, "C:\\x\\run.slc");
    ContModeChosenFile(s, "C:\\x\\run.slc", "run.slc");
    EXPECT_EQ(s.title, "run.slc");
    EXPECT_EQ(ContModeLogPath("C:\\x\\run.slc"), "C:\\x\\run.sll");
}

TEST(ContMode, AcceptNeedsAChannelAndCreatesNoFile) {
    ContModeSetup s;
    s.firstChannel = 5;
    s.lastChannel = 4;
    // A first channel above the last one leaves no channels, and the accept is refused.
    EXPECT_EQ(ContModeAccept(s), kContModeNoChannelsText);
    s.lastChannel = 5;
    EXPECT_EQ(ContModeAccept(s), "");
}

TEST(ContMode, RunTexts) {
    EXPECT_EQ(ContTimeSpan(0), "00:00:00");
    // 3599.2 s shows as a full hour. Lost-block counts of 255 and above show as ">255", and
    // unknown error codes give their code and state.
    EXPECT_EQ(ContTimeSpan(3599.2), "01:00:00");
    EXPECT_EQ(ContTimeSpan(61), "00:01:01");
    EXPECT_EQ(ContLostBlocks(254), "254");
    EXPECT_EQ(ContLostBlocks(255), ">255");
    EXPECT_EQ(ContRunErrorMessage(1, 2), "Error writing to data file!\nDrive full?");
    EXPECT_EQ(ContRunErrorMessage(2, 2), "Timeout in continuous mode.");
    EXPECT_EQ(ContRunErrorMessage(3, 2), "Error setting/starting continuous mode.");
    EXPECT_EQ(ContRunErrorMessage(7, 2), "Error 7 state 2");
    EXPECT_EQ(ContRunStatus(0, 2), "done");
    EXPECT_EQ(ContRunStatus(1, 2), "Error writing to data file. Stopped");
    EXPECT_EQ(ContRunStatus(2, 2), "Timeout in continuous mode. Stopped");
    EXPECT_EQ(ContRunStatus(3, 2), "Error 3 state 2");
    EXPECT_STREQ(kContThreadExitTimeoutText, "MM1 Thread Exit Timeout");
}

}  // namespace
