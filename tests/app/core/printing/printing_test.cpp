// The printed page without a printer: page count, geometry, header texts, path
// shortening and the curve details text.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "collection_details.h"
#include "fake_environment.h"
#include "print_layout.h"
#include "print_texts.h"
#include "shorten_exponent.h"

namespace {

// Every test gets a new model built over an in-memory profile store and a fake environment.
class PrintModel : public ::testing::Test {
  protected:
    void SetUp() override {
        model = std::make_unique<CHistogram>(TestServices(profile, environment));
    }
    // Maps the first n display traces to valid blocks 10, 11, ... (the rest to empty blocks).
    void TracesWithData(int n) {
        for (int t = 0; t < kDisplayTraces; ++t) {
            // Every trace gets block 10 + t, and only the first n blocks are valid; the shown
            // flags are left as they were.
            model->m_display.traceMap[t].block = 10 + t;
            model->m_blockValid[10 + t] = t < n ? 1 : 0;
        }
    }
    MemoryProfileStore profile;
    FakeEnvironment environment;
    std::unique_ptr<CHistogram> model;
};

}  // namespace

// Without curve details there is always one page; with them, 1 + ceil(n / 4): 0 → 1, 4 → 2, 5 → 3,
// 16 → 5.
TEST_F(PrintModel, PageCountAndDetailSlots) {
    PrintOptions details;
    details.printCurveDetails = 1;
    const std::pair<int, int> cases[] = {{0, 1}, {4, 2}, {5, 3}, {16, 5}};
    for (const auto& c : cases) {
        TracesWithData(c.first);
        EXPECT_EQ(PrintPageCount(details, *model), c.second) << c.first;
        EXPECT_EQ(PrintPageCount(PrintOptions{}, *model), 1) << c.first;
    }
    TracesWithData(5);
    // Details begin on page 2 with four slots per page in trace order; the fifth trace opens page
    // 3 in slot 0, while page 1 and pages past the last stay empty.
    const auto page2 = DetailSlotsOnPage(*model, 2);
    ASSERT_EQ(page2.size(), 4u);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(page2[i].trace, i);
        EXPECT_EQ(page2[i].block, 10 + i);
        EXPECT_EQ(page2[i].slot, i);
    }
    const auto page3 = DetailSlotsOnPage(*model, 3);
    ASSERT_EQ(page3.size(), 1u);
    EXPECT_EQ(page3[0].trace, 4);
    EXPECT_EQ(page3[0].slot, 0);
    EXPECT_TRUE(DetailSlotsOnPage(*model, 1).empty());
    EXPECT_TRUE(DetailSlotsOnPage(*model, 4).empty());
    // A hidden trace whose block has data counts; a gap in the trace order does not.
    model->m_display.traceMap[1].shown = 0;
    model->m_blockValid[12] = 0;
    const auto gap = DetailSlotsOnPage(*model, 2);
    ASSERT_EQ(gap.size(), 4u);
    EXPECT_EQ(gap[2].trace, 3);
    EXPECT_EQ(gap[3].trace, 4);
}

TEST(PrintGeometry, A4Portrait300Dpi) {
    // The long side divided by 290 and the short side by 200 give the units: 3508 / 290 and 2480 /
    // 200 both truncate to 12; the rectangles are whole multiples of these units.
    const PageGeometry g = ComputePageGeometry({2480, 3508, 210, 297, 300, 300});
    EXPECT_TRUE(g.portrait);
    EXPECT_EQ(g.unitX, 12);
    EXPECT_EQ(g.unitY, 12);
    EXPECT_EQ(g.lineHeight, 51);
    EXPECT_EQ(g.headerLeft, (PrintRect{180, 180, 1560, 540}));
    EXPECT_EQ(g.headerRight, (PrintRect{1560, 180, 2064, 540}));
    EXPECT_EQ(g.logo, (PrintRect{2100, 180, 2316, 348}));
    EXPECT_EQ(LogoSquare(g.logo), (PrintRect{2100, 180, 2268, 348}));
    EXPECT_EQ(g.comment, (PrintRect{180, 480, 2220, 960}));
    EXPECT_EQ(g.plotFrame, (PrintRect{240, 960, 2400, 2640}));
    EXPECT_EQ(g.plotArea, (PrintRect{408, 1128, 2232, 2472}));
    EXPECT_EQ(g.detailSlots[1], (PrintRect{1260, 456, 5760, 1920}));
    EXPECT_EQ(g.detailSlots[3], (PrintRect{1260, 1920, 5760, 3420}));
    // The pixel height is the point size times dpi / 72, rounded: 10.1 × 300 / 72 ≈ 42.1 gives 42.
    EXPECT_EQ(g.fontTenthsOfPoint, 101);  // 297 / 290 x 35 x 72 / 25.4 = 101.6
    EXPECT_EQ(g.fontHeightPixels, 42);
}

TEST(PrintGeometry, Landscape600DpiAndSquarePage) {
    const PageGeometry g = ComputePageGeometry({7016, 4960, 297, 210, 600, 600});
    EXPECT_FALSE(g.portrait);
    EXPECT_EQ(g.unitX, 24);  // 7016 / 290
    EXPECT_EQ(g.unitY, 24);  // 4960 / 200
    EXPECT_EQ(g.lineHeight, 103);
    EXPECT_EQ(g.headerLeft, (PrintRect{360, 240, 1728, 960}));
    EXPECT_EQ(g.headerRight, (PrintRect{5040, 240, 6312, 960}));
    EXPECT_EQ(g.logo, (PrintRect{6384, 240, 6720, 576}));
    EXPECT_EQ(g.comment, (PrintRect{1920, 240, 5040, 960}));
    EXPECT_EQ(g.plotFrame, (PrintRect{360, 600, 6960, 4560}));
    EXPECT_EQ(g.plotArea, (PrintRect{696, 936, 6624, 4224}));
    EXPECT_EQ(g.detailSlots[0], (PrintRect{360, 960, 6720, 4800}));
    EXPECT_EQ(g.detailSlots[3], (PrintRect{5256, 960, 6720, 4800}));
    EXPECT_EQ(g.fontTenthsOfPoint, 104);  // 210 / 200 x 99.2
    EXPECT_EQ(g.fontHeightPixels, 87);
    // A square page is treated as landscape: portrait needs the height strictly above the width.
    EXPECT_FALSE(ComputePageGeometry({1000, 1000, 200, 200, 100, 100}).portrait);
}

TEST(PrintTexts, ShortenPath) {
    const std::pair<const char*, const char*> cases[] = {
        {"C:\\data\\x.bhu", "C:\\data\\x.bhu"},
        {"C:\\data\\ab\\12345.bhu", "C:\\data\\ab\\12345.bhu"},  // exactly 20
        {"C:\\data\\measured\\2026-day\\sample.bhu", "C:\\data\\~ \\sample.bhu"},
        {"C:\\aa\\bb\\cc\\dd\\ee\\ff\\g.bhu", "C:\\aa\\bb\\~ \\ee\\ff\\g.bhu"},  // third step
        {"C:\\a_very_long_measurement_file.bhu", "C:\\a_very_long_measurement_file.bhu"},    // one
        {"a_very_long_measurement_file_name.bhu", "a_very_long_measurement_file_name.bhu"},  // none
        {"C:\\folder_with_long_name\\file.bhu", "C:\\folder_with_long_name\\file.bhu"},      // meet
        {"\\\\server\\share\\folder\\sub\\file.bhu", "\\\\server\\~ \\file.bhu"},            // UNC
    };
    // With a limit of 20, paths that fit are kept, longer ones replace inner folders with "~ ",
    // and paths with no backslash, only one, or a head that meets the tail stay whole; the
    // third-step case keeps more than 20 characters.
    for (const auto& c : cases) EXPECT_EQ(ShortenPath(c.first, 20), c.second) << c.first;
    EXPECT_EQ(std::strlen("C:\\data\\measured\\2026-day\\sample.bhu"), 36u);
}

TEST(PrintTexts, PathHeadAndTailWithFewBackslashes) {
    // PathHead returns the text before the n-th backslash, counted from the start, or the whole
    // path when there are fewer than n or n is 0.
    EXPECT_EQ(PathHead("C:\\a\\b.bhu", 2), "C:\\a");
    EXPECT_EQ(PathHead("C:\\a\\b.bhu", 3), "C:\\a\\b.bhu");  // fewer than n: whole path
    EXPECT_EQ(PathHead("b.bhu", 1), "b.bhu");
    EXPECT_EQ(PathHead("C:\\a", 0), "C:\\a");
    // PathTail returns from the n-th backslash, counted from the start and including it, or
    // nothing when there are fewer than n or n is 0.
    EXPECT_EQ(PathTail("C:\\a\\b.bhu", 2), "\\b.bhu");
    EXPECT_EQ(PathTail("C:\\a\\b.bhu", 1), "\\a\\b.bhu");
    EXPECT_EQ(PathTail("C:\\a\\b.bhu", 3), "");  // fewer than n: nothing
    EXPECT_EQ(PathTail("b.bhu", 1), "");
    EXPECT_EQ(PathTail("C:\\a", 0), "");
}

TEST(PrintTexts, HeaderLines) {
    EXPECT_EQ(PrintHeaderRight("1.0"),
              "Brondvale - Tessarin 770\nTCSPC System\nSoftware Version 1.0");
    PrintOptions all;
    // Default options print all three lines; the printed date already ends in a newline and the
    // file name goes through ShortenPath.
    EXPECT_EQ(PrintHeaderLeft(all, "Mon Dec 14 19:00:00 2026\n",
                              "C:\\data\\measured\\2026-day\\sample.bhu", "14/12/26 18:00:00"),
              "Printed: Mon Dec 14 19:00:00 2026\nFile: C:\\data\\~ \\sample.bhu\nCreated: "
              "14/12/26 18:00:00");
    PrintOptions none;
    none.printDate = none.printFileName = none.printFileDate = 0;
    EXPECT_EQ(PrintHeaderLeft(none, "x\n", "y", "z"), "");
    EXPECT_EQ(DetailTitle(4, 17), "Display Trace 4 (Block 17)\n\n");
    // Whatever the zone, the printed time must be non-empty and end in a newline, as
    // PrintHeaderLeft expects for its date text.
    const std::string printed = FormatPrintedTime(0);
    EXPECT_FALSE(printed.empty());
    EXPECT_EQ(printed.back(), '\n');
}

TEST(ShortenExponentText, RewritesTheExponent) {
    // The '+' and the exponent's leading zeros go, a '-' and a single 0 stay, and text without an
    // exponent is unchanged; both the std::string and the char buffer overloads must agree.
    const std::pair<const char*, const char*> cases[] = {
        {"1.5e+003", "1.5e3"},  {"2.0e-005", "2.0e-5"}, {"1.23e+05", "1.23e5"},
        {"0.00e+00", "0.00e0"}, {"12345", "12345"},     {"", ""},
    };
    for (const auto& c : cases) {
        std::string s = c.first;
        ShortenExponent(s);
        EXPECT_EQ(s, c.second) << c.first;
        char buffer[32];
        std::strcpy(buffer, c.first);
        ShortenExponent(buffer);
        EXPECT_STREQ(buffer, c.second) << c.first;
    }
    // Three significant digits: 1234567890123 is 1.23e12.
    EXPECT_EQ(FormatShortExponent(1234567890123.0), "1.23e12");
}

namespace {

// Interactive mode with submode 1, a CFD sync input and an edge-triggered channel; the golden
// texts below depend on each of these fields.
CurveRecord IntegrationRecord() {
    CurveRecord r{};
    r.hardware.sync.divider = 1;
    r.hardware.sync.input.trigMode = 1;
    r.hardware.sync.input.cfdZeroCross = 10;
    r.hardware.sync.input.cfdLevel = -50;
    r.hardware.serialNumber = 1234567;
    r.hardware.inputEnableMask = 0x3;
    r.channel.trigMode = 0;
    r.channel.trigEdge = 1;
    r.channel.trigLevel = -100;
    r.channel.offset = 250;
    r.mode = 0;
    r.subMode = 1;
    r.offset = 5;
    r.resolution = 5.0;
    r.acquisitionTime = 1000;
    r.stopAfter = 987;
    r.stopReason = 3;
    r.syncRate = 12345;
    r.histCountRate = 9876;
    r.integralCount = 1234567890123;
    return r;
}

// Returns the Stop Reason line without its newline, or an empty string when the line is missing.
std::string StopReasonLineOf(const std::string& details) {
    const std::size_t at = details.find("Stop Reason = ");
    return at == std::string::npos ? "" : details.substr(at, details.find('\n', at) - at);
}

}  // namespace

TEST(CollectionDetails, IntegrationGolden) {
    // Sync trigMode 1 prints the CFD lines and channel trigMode 0 the edge and level; hysteresis 0
    // prints 3 mV, mask 0x3 gives "1 of 2", times in ms print as seconds, and rates are in short
    // exponent form.
    EXPECT_EQ(FormatCollectionDetails(IntegrationRecord()),
              "Sync Divider: None\n"
              "Sync CFD Zero Cross = 10 mV\n"
              "Sync CFD Level = -50 mV\n"
              "Sync Input Hysteresis = 3 mV\n"
              "Sync Offset = 0 ps\n"
              "Input Trigger Edge = 1\n"
              "Input Trigger Level = -100 mV\n"
              "Input Hysteresis = 3 mV\n"
              "Input Offset = 250 ps\n"
              "Hardware S/N = 1234567\n"
              "Measurement Mode = Interactive\n"
              "Submode = Integration\n"
              "Offset = 5 ns\n"
              "Resolution = 5 ps\n"
              "Input Channel = 1 of 2\n"
              "Acquisition Time = 1.000 s\n"
              "Stop After = 0.987 s\n"
              "Stop Reason = Stop on error\n"
              "Parameter 1 = 0.000\n"
              "Parameter 2 = 0.000\n"
              "Parameter 3 = 0.000\n"
              "Sync Rate = 1.23e4 /s\n"
              "Input Rate = 0.00e0 /s\n"
              "Histog. Rate = 9.88e3 /s\n"
              "Integ. Count = 1.23e12\n");
}

TEST(CollectionDetails, ContinuousExternalClockGolden) {
    // The changes flip each branch: sync edge and level, CFD for the input, hysteresis 1 printing
    // 35 mV, channel index 1 with a one-bit mask giving "2 of 1", and continuous mode printing
    // n.a. for both times and the stop reason.
    CurveRecord r = IntegrationRecord();
    r.hardware.sync.divider = 4;
    r.hardware.sync.input.trigMode = 0;
    r.hardware.sync.input.trigEdge = 0;
    r.hardware.sync.input.trigLevel = -20;
    r.hardware.inputHysteresis = 1;
    r.channel.trigMode = 1;
    r.channel.cfdZeroCross = 5;
    r.channel.cfdLevel = -60;
    r.channelIndex = 1;
    r.hardware.inputEnableMask = 0x2;
    r.mode = 1;
    r.subMode = 1;
    r.stopReason = -3;
    r.parameterValues[0] = 1.5;
    EXPECT_EQ(FormatCollectionDetails(r),
              "Sync Divider: 4\n"
              "Sync Tigger Edge = 0\n"
              "Sync Trigger Level = -20 mV\n"
              "Sync Input Hysteresis = 35 mV\n"
              "Sync Offset = 0 ps\n"
              "Input CFD Zero Cross = 5 mV\n"
              "Input CFD Level = -60 mV\n"
              "Input Hysteresis = 35 mV\n"
              "Input Offset = 250 ps\n"
              "Hardware S/N = 1234567\n"
              "Measurement Mode = Continuous\n"
              "Submode = External Clk.\n"
              "Offset = 5 ns\n"
              "Resolution = 5 ps\n"
              "Input Channel = 2 of 1\n"
              "Acquisition Time = n.a.\n"
              "Stop After = n.a.\n"
              "Stop Reason = n.a.\n"
              "Parameter 1 = 1.500\n"
              "Parameter 2 = 0.000\n"
              "Parameter 3 = 0.000\n"
              "Sync Rate = 1.23e4 /s\n"
              "Input Rate = 0.00e0 /s\n"
              "Histog. Rate = 9.88e3 /s\n"
              "Integ. Count = 1.23e12\n");
}

TEST(CollectionDetails, StopReasonsModesAndDate) {
    // Both 3 and -3 read as an error; 0, -12 and -13 have their own texts, and any other value is
    // printed as a number.
    const std::pair<int, const char*> reasons[] = {
        {3, "Stop Reason = Stop on error"},
        {-3, "Stop Reason = Stop on error"},
        {-14, "Stop Reason = -14"},
        {4, "Stop Reason = 4"},
        {-13, "Stop Reason = Sync signal lost"},
        {0, "Stop Reason = Time over"},
        {-12, "Stop Reason = Reference clock lost"},
    };
    CurveRecord r = IntegrationRecord();
    for (const auto& c : reasons) {
        r.stopReason = c.first;
        EXPECT_EQ(StopReasonLineOf(FormatCollectionDetails(r)), c.second) << c.first;
    }
    const struct {
        int mode, subMode;
        const char* lines;
    } modes[] = {
        {0, 2, "Measurement Mode = Interactive\nSubmode = TRES\n"},
        {0, 7, "Measurement Mode = Interactive\nSubmode = 7\n"},
        {1, 5, "Measurement Mode = Continuous\nSubmode =  5\n"},
        {2, 3, "Measurement Mode = T2\nSubmode = T2 Imaging\n"},
        {3, 0, "Measurement Mode = T3\nSubmode = T3 Timed\n"},
        {3, 1, "Measurement Mode = T3\nSubmode = 1\n"},
        {7, 2, "Measurement Mode = 7\nSubmode = 2\n"},
    };
    for (const auto& m : modes) {
        r.mode = m.mode;
        r.subMode = m.subMode;
        EXPECT_NE(FormatCollectionDetails(r).find(m.lines), std::string::npos) << m.lines;
    }
    r.mode = 0;
    r.subMode = 2;
    // Interactive TRES labels the first parameter as a wavelength in nm with two decimals, and the
    // other parameters get a padded two-decimal format.
    r.parameterValues[0] = 532.1;
    r.parameterValues[1] = 1.234;
    EXPECT_NE(FormatCollectionDetails(r).find(
                  "Wavelength = 532.10 nm\nParameter 2 =  1.23\nParameter 3 =  0.00\n"),
              std::string::npos);

    // A time of recording of 0 prints no Date line; a non-zero time puts one between Input Offset
    // and Hardware S/N.
    EXPECT_EQ(FormatCollectionDetails(r).find("Date = "), std::string::npos);
    r.timeOfRecording = 1700000000;
    const std::string details = FormatCollectionDetails(r);
    const std::size_t date = details.find("Date = ");
    ASSERT_NE(date, std::string::npos);
    EXPECT_LT(details.find("Input Offset = 250 ps\n"), date);
    EXPECT_LT(date, details.find("Hardware S/N"));
}
