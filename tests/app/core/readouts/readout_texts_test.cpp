/*
 * Tests two text formatters and a warning filter. PickReadouts turns a picked time and count into
 * six readout texts and updates a CursorReference that it carries across calls, so the order of
 * the calls decides each result. FormatCurveDetails turns a CurveRecord plus a trace number, a
 * block number, a fallback date text and a warning mask into the detail texts. The fixture zeroes
 * the record and sets a baseline before each test, and each test changes fields and formats again.
 * ShownWarnings and CurveWarningsMessage cover the warning part.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "cursor_readouts.h"
#include "curve_details.h"

namespace {

// The arguments are resolution in ps, count, time, hold flag and the shared reference. A
// resolution below 1000 ps gives three decimals, while 1000 ps gives no decimals in nine places.
// On the first call the reference is still zero, so x2 and y2 read 0 and the differences equal the
// pick itself.
TEST(CursorReadouts, FormatFollowsTheResolutionAndHoldKeepsTheReference) {
    CursorReference ref;
    // 999 ps: three decimals.
    CursorReadouts r = PickReadouts(999.0, 120, 12.5f, false, ref);
    EXPECT_EQ(r.x1, "12.500");
    EXPECT_EQ(r.y1, "120");
    EXPECT_EQ(r.x2, " 0.000");
    EXPECT_EQ(r.y2, "0");
    EXPECT_EQ(r.dx, "12.500");
    EXPECT_EQ(r.dy, "120");
    EXPECT_EQ(ref.count, 120u);
    // 1,000 ps: no decimals, nine places.
    r = PickReadouts(1000.0, 20, 1500.0f, false, ref);
    EXPECT_EQ(r.x1, "     1500");
    EXPECT_EQ(r.x2, "       12");  // 12.5 rounds to even
    EXPECT_EQ(r.dx, "     1488");
    EXPECT_EQ(r.dy, "100");
    // Held: x2/y2 stay while the picks go on.
    r = PickReadouts(999.0, 4294967295u, 1.0f, true, ref);
    EXPECT_EQ(r.y1, "4294967295");
    EXPECT_EQ(r.y2, "20");
    EXPECT_EQ(r.dy, "4294967275");  // a 64-bit difference
    r = PickReadouts(999.0, 5, 2.0f, true, ref);
    // The reference time 1500 is formatted with the current call's resolution (999 ps), so it
    // gains three decimals.
    EXPECT_EQ(r.x2, "1500.000");
    EXPECT_EQ(r.y2, "20");
    EXPECT_EQ(r.dy, "15");
    EXPECT_EQ(ref.count, 20u);
}

class CurveDetailsTest : public ::testing::Test {
  protected:
    // memset gives every record field a zero start. The set fields then yield divider "None",
    // channel "2 of 2", serial "0042" and 1.500 s in the first test.
    void SetUp() override {
        std::memset(&record, 0, sizeof record);
        record.hardware.sync.divider = 1;
        record.hardware.numInputChannels = 2;
        record.hardware.serialNumber = 42;
        record.channelIndex = 1;
        record.resolution = 25;
        record.acquisitionTime = 1500;
        record.stopAfter = 1500;
    }
    CurveDetailTexts Texts() {
        // Trace 3 and block 17 feed the caption. The date text appears in recordedOn when the
        // record has no time of its own.
        return FormatCurveDetails({&record, 3, 17, "15/12/26 01:02:03", mask});
    }
    CurveRecord record;
    uint32_t mask = 0x0F;
};

TEST_F(CurveDetailsTest, InteractiveCurveWithoutRecordingTime) {
    // CFD on the sync input shows the zero-cross level first and no edge labels. ETR on the input
    // shows the edge value first, with edge labels. Hysteresis reads "n.a." for sync and "ca. 35
    // mV" for the input when inputHysteresis is 1.
    record.hardware.sync.input.trigMode = TRGMODE_CFD;
    record.hardware.sync.input.cfdZeroCross = -10;
    record.hardware.sync.input.cfdLevel = -100;
    record.channel.trigMode = TRGMODE_ETR;
    record.channel.trigEdge = 1;
    record.channel.trigLevel = -50;
    record.channel.offset = -20;
    record.hardware.inputHysteresis = 1;
    record.syncRate = 150000;
    record.integralCount = 10000000000LL;
    const CurveDetailTexts t = Texts();
    EXPECT_EQ(t.caption, " Details for Display Trace 3  =  Curve in Memory Block 17");
    EXPECT_EQ(t.syncDivider, "None");
    EXPECT_EQ(t.sync.first, "-10 mV");
    EXPECT_EQ(t.sync.hysteresis, "n.a.");
    EXPECT_FALSE(t.sync.edgeLabels);
    EXPECT_TRUE(t.input.edgeLabels);
    EXPECT_EQ(t.input.first, "1");
    EXPECT_EQ(t.input.level, "-50 mV");
    EXPECT_EQ(t.input.hysteresis, "ca. 35 mV");
    EXPECT_EQ(t.inputOffset, "-20 ps");
    EXPECT_EQ(t.channel, "2 of 2");
    EXPECT_EQ(t.recordedOn, "15/12/26 01:02:03");  // no time of its own
    EXPECT_EQ(t.serial, "0042");
    EXPECT_EQ(t.mode, "Interactive");
    EXPECT_EQ(t.subMode, "Oscilloscope");
    EXPECT_EQ(t.resolution, "    25 ps");
    EXPECT_EQ(t.acquisitionTime, "1.500 s");
    EXPECT_EQ(t.stopReason, "Time over");
    EXPECT_FALSE(t.parametersShown);
    EXPECT_EQ(t.syncRate, "1.50e5/s");
    EXPECT_EQ(t.totalCount, "1.00e10");
    EXPECT_FALSE(t.warningsShown);
}

// In mode 0, sub-mode 3 shows "SEQ" with its own parameter labels and values in nine places
// without decimals, so 2.5 shows as 2. Sub-mode 2 labels the first parameter as a wavelength with
// two decimals. Codes without a name print as "Code n", and mode 1 gives empty mode texts.
TEST_F(CurveDetailsTest, ModesSubModesAndParameters) {
    record.hardware.sync.divider = 4;
    record.subMode = 3;
    record.stopReason = 5;
    record.parameterValues[0] = 7;
    record.parameterValues[1] = 2.5;
    record.parameterValues[2] = -1;
    CurveDetailTexts t = Texts();
    EXPECT_EQ(t.syncDivider, "4");
    EXPECT_EQ(t.subMode, "SEQ");
    EXPECT_EQ(t.stopReason, "Code 5");
    ASSERT_TRUE(t.parameterLabelsOwn);
    EXPECT_EQ(t.parameterLabels[0], "Index");
    EXPECT_EQ(t.parameterLabels[1], "Parameter 2");
    EXPECT_EQ(t.parameterLabels[2], "Returncode");
    EXPECT_EQ(t.parameterValues[0], "        7");
    EXPECT_EQ(t.parameterValues[1], "        2");  // no decimals
    EXPECT_EQ(t.parameterValues[2], "       -1");

    record.subMode = 2;
    t = Texts();
    EXPECT_EQ(t.parameterLabels[0], "Wavelength");
    EXPECT_EQ(t.parameterValues[0], "  7.00 nm");

    struct ModeCase {
        int mode, subMode;
        const char* modeText;
        const char* subText;
    };
    for (const ModeCase& c : {ModeCase{2, 0, "T2", "T2 Timed"}, ModeCase{2, 3, "T2", "T2 Imaging"},
                              ModeCase{3, 0, "T3", "T3 Timed"}, ModeCase{3, 2, "T3", "Code 2"},
                              ModeCase{0, 7, "Interactive", "Code 7"},
                              ModeCase{9, 1, "Code 9", "Code 1"}, ModeCase{1, 0, "", ""}}) {
        record.mode = c.mode;
        record.subMode = c.subMode;
        t = Texts();
        EXPECT_EQ(t.mode, c.modeText) << c.mode << "/" << c.subMode;
        EXPECT_EQ(t.subMode, c.subText) << c.mode << "/" << c.subMode;
    }
    // In mode 1, time, stop-after and stop reason read "n.a.", while the resolution is still
    // shown.
    record.mode = 1;
    record.subMode = 1;
    t = Texts();
    EXPECT_EQ(t.acquisitionTime, "n.a.");
    EXPECT_EQ(t.stopAfter, "n.a.");
    EXPECT_EQ(t.stopReason, "n.a.");
    EXPECT_EQ(t.resolution, "    25 ps");
}

// ShownWarnings keeps the bits inside the mask: 0x30 & 0x0F = 0 shows nothing, and 0x32 & 0x0F =
// 0x02 shows the warnings.
TEST_F(CurveDetailsTest, WarningsOnlyInsideTheMask) {
    record.warnings = 0x30;
    EXPECT_FALSE(Texts().warningsShown);
    EXPECT_EQ(ShownWarnings(record.warnings, mask), 0);
    record.warnings = 0x32;
    EXPECT_TRUE(Texts().warningsShown);
    EXPECT_EQ(ShownWarnings(record.warnings, mask), 0x02);
    EXPECT_EQ(CurveWarningsMessage("W"),
              "W\nNote that the warnings relate to all input channels used in this measurement "
              "and may not directly relate to this particular curve.");
}

}  // namespace
