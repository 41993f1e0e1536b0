// The main view's portable rules: where the controls go at each window size, the
// read-out texts at both sides of the time-format switch, and Copy's length rule.
#include <gtest/gtest.h>

#include "clipboard_copy.h"
#include "histogram.h"
#include "readout_texts.h"
#include "view_layout.h"

namespace {

// The form as the dialog manager lays out template 101 at 96 dpi (approximately): what
// matters is that every rectangle differs, so a mixed-up one shows.
ViewTemplateLayout Template() {
    ViewTemplateLayout t{};
    t.formWidth = 584;
    t.formHeight = 304;
    t.plotControl = {8, 8, 576, 250};
    t.comment = {48, 16, 490, 29};
    for (int i = 0; i < kViewReadouts; ++i) {
        // Readout boxes are 71 pixels apart and 68 wide, for example box 2 spans x 180 to 248.
        // Each value sits 6 pixels inside its box.
        const int x = 38 + 71 * i;
        t.boxes[i] = {x, 254, x + 68, 298};
        t.values[i] = {x + 6, 268, x + 54, 292};
    }
    return t;
}

struct SizeCase {
    const char* name;
    int width;
    int height;
    // These are the width and height gained over the template, never below zero. For example, 500
    // by 404 gives dx 0 and dy 100.
    int dx;  // the growth the layout follows
    int dy;
};

TEST(ViewLayout, FollowsTheWindowAndNeverShrinksBelowTheTemplate) {
    const ViewTemplateLayout t = Template();
    const SizeCase cases[] = {
        {"template size", 584, 304, 0, 0},         {"smaller both ways", 300, 200, 0, 0},
        {"wider by 100", 684, 304, 100, 0},        {"wider by 101 (odd)", 685, 304, 101, 0},
        {"taller by 80 only", 584, 384, 0, 80},    {"narrower but taller", 500, 404, 0, 100},
        {"larger both ways", 1200, 900, 616, 596},
    };
    for (const SizeCase& c : cases) {
        SCOPED_TRACE(c.name);
        const ViewLayoutNow now = LayoutForSize(t, c.width, c.height);
        // The frame is the plot control inset by 2 on each side: {8,8,576,250} becomes
        // {10,10,574,248}.
        const ViewRect frame{10, 10, 574 + c.dx, 248 + c.dy};
        EXPECT_EQ(now.plotFrame, frame);
        EXPECT_EQ(now.plotControl, (ViewRect{8, 8, 576 + c.dx, 250 + c.dy}));
        // The plot area is the frame inset by 50 left, 30 top, 30 right and 50 bottom: 10+50=60,
        // 10+30=40, 574-30=544, 248-50=198.
        EXPECT_EQ(now.plotArea, (ViewRect{60, 40, 544 + c.dx, 198 + c.dy}));
        // The count axis is a 50-wide strip at the frame's left, and the time axis a 50-high strip
        // at its bottom.
        EXPECT_EQ(now.countAxisStrip, (ViewRect{10, 10, 60, frame.bottom}));
        EXPECT_EQ(now.timeAxisStrip, (ViewRect{10, frame.bottom - 50, frame.right, frame.bottom}));
        // Comment and strip move by half the width gained; they keep their size.
        EXPECT_EQ(now.comment, t.comment.Offset(c.dx / 2, 0));
        for (int i = 0; i < kViewReadouts; ++i) {
            // The division truncates, so widening by 101 moves the strip by 50.
            EXPECT_EQ(now.boxes[i], t.boxes[i].Offset(c.dx / 2, c.dy)) << i;
            EXPECT_EQ(now.values[i], t.values[i].Offset(c.dx / 2, c.dy)) << i;
        }
    }
}

TEST(ViewLayout, WideningBy100MovesStripAndCommentBy50) {
    const ViewTemplateLayout t = Template();
    const ViewLayoutNow now = LayoutForSize(t, t.formWidth + 100, t.formHeight);
    EXPECT_EQ(now.comment.left - t.comment.left, 50);
    EXPECT_EQ(now.boxes[0].left - t.boxes[0].left, 50);
    EXPECT_EQ(now.values[6].left - t.values[6].left, 50);
    // The frame is 4 narrower than the control and takes the full gain in width.
    EXPECT_EQ(now.plotFrame.Width(), t.plotControl.Width() - 4 + 100);
}

LiveMeasurement Live() {
    LiveMeasurement live{};
    live.syncRate = 80000000;
    live.inputRates[0] = 1500;
    live.inputRates[1] = 0;
    live.histCountRates[0] = 123456;
    live.histCountRates[1] = 7;
    live.totals[0] = 12345678901234LL;
    live.totals[1] = 0;
    live.peakCount[0] = 4294967295u;
    live.peakCount[1] = 42;
    live.peakTime[0] = 1.5f;
    live.peakTime[1] = 12345.678f;
    live.fwhm[0] = 0.0626f;
    live.fwhm[1] = 99.0f;
    return live;
}

// Each text is channel one, a newline, then channel two. Rates and totals use scientific notation
// with two decimals, and sync shows only a space for channel two. Peak counts are integers
// right-aligned to six characters.
TEST(ReadoutTexts, FormatsEachReadoutChannelOneAboveChannelTwo) {
    struct Case {
        double resolutionPs;
        const char* atTime;
        const char* fwhm;
    };
    const Case cases[] = {
        {9999.0, " 1.500\n12345.678", " 0.063\n99.000"},
        {10000.0, "1.50e0\n1.23e4", "6.26e-2\n9.90e1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.resolutionPs);
        // Peak time and FWHM switch at 10000 ps. At 9999 they print fixed with three decimals, and
        // at 10000 they print in scientific notation.
        const auto texts = ReadoutTexts(Live(), c.resolutionPs);
        EXPECT_EQ(texts[0], "8.00e7\n ");
        EXPECT_EQ(texts[1], "1.50e3\n0.00e0");
        EXPECT_EQ(texts[2], "1.23e5\n7.00e0");
        EXPECT_EQ(texts[3], "1.23e13\n0.00e0");
        // The largest 32-bit count prints in full as an unsigned value.
        EXPECT_EQ(texts[4], "4294967295\n    42");
        EXPECT_EQ(texts[5], c.atTime);
        EXPECT_EQ(texts[6], c.fwhm);
    }
}

TEST(ReadoutTexts, ControlIdsFollowTheReadoutIndex) {
    // Both id arrays are listed in readout order, 0 to 6.
    EXPECT_EQ(kReadoutValueIds, (std::array<int, 7>{1038, 1036, 1032, 1037, 1033, 1034, 1035}));
    EXPECT_EQ(kReadoutBoxIds, (std::array<int, 7>{1107, 1146, 1147, 1148, 1149, 1150, 1151}));
}

TEST(ClipboardCopy, LengthDecidesWhatHappens) {
    struct Case {
        int length;
        CopyOutcome outcome;
    };
    const Case cases[] = {
        {0, CopyOutcome::Nothing},       {1, CopyOutcome::Copy},
        {5999999, CopyOutcome::Copy},    {6000000, CopyOutcome::TooMuch},
        {6000001, CopyOutcome::TooMuch},
    };
    // A length of 0 copies nothing, 1 to 5999999 copy, and 6000000 or more is too much.
    for (const Case& c : cases) EXPECT_EQ(ClassifyCopyLength(c.length), c.outcome) << c.length;
    // The status text is compared exactly, with its leading and trailing spaces.
    EXPECT_STREQ(kCopyStatusText, "                                COPYING ");
}

}  // namespace
