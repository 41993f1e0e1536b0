/*
 * Checks the export text and readout helpers of the correlation view. FormatCorExport must give a
 * fixed golden text with decimal points, even while a comma-decimal locale is set, and must leave
 * that process locale in place. FormatFixedPoint must match printf in the C locale.
 * ComputeCorrReadouts and FormatCorrReadout turn the lag arrays into mean G and brightness texts,
 * and FormatCorrCountedShare shows the share of start photons counted. Tests that touch the locale
 * set it back to "C" themselves.
 */
#include "cor_export.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdio>
#include <string>

namespace ts770 {
namespace {

// Only indices 2 and 3 reach 150 ns, and index 4 (99 s) lies past the rows written, so the golden
// text holds exactly two data rows.
CorrDisplay Sample() {
    CorrDisplay d;
    d.lagCount = 5;  // rows 0..3 are written when their tau reaches 150 ns
    const double tau[] = {25e-9, 125e-9, 150e-9, 2.5e-6, 99.0};
    for (int i = 0; i < 5; ++i) {
        d.tau[i] = tau[i];
        d.gAA[i] = 0.5 + i;
        d.gBB[i] = -0.25 * i;
        d.gAB[i] = 1.23456;
    }
    d.startTime = 0.5;
    d.timeSpan = 12.25;
    // Above the range of a 32-bit signed int, so the golden line shows the count printed unsigned.
    d.nA = 4000000000u;
    d.nB = 7;
    d.tauResolution = 25e-9;
    return d;
}

CorExportHeader Header() {
    CorExportHeader h;
    h.creatorName = "Tessarin 770";
    h.creatorVersion = "1.0.0.0";
    h.contentVersion = "1.0";
    h.rawDataPath = "C:\\data\\run.btu";
    h.recordedTime = "14/12/26 20:00:00";
    h.maskA = 1;
    // Bits 1 and 15 are set, and the golden line lists the mask as sixteen 0/1 flags, channel 0
    // first.
    h.maskB = 0x8002;
    return h;
}

// Each row's taustep is tau over the resolution: 150 ns / 25 ns = 6 and 2.5 us / 25 ns = 100. G
// values get four decimals, so 1.23456 shows as 1.2346.
const char kGolden[] =
    "TTTR Correlator Export\n"
    "Tessarin 770 version 1.0.0.0 format version 1.0\n"
    "Raw data: C:\\data\\run.btu\n"
    "Recorded: 14/12/26 20:00:00\n"
    "Routing Mask A: 1 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\n"
    "Routing Mask B: 0 1 0 0 0 0 0 0 0 0 0 0 0 0 0 1\n"
    "Start time [s]: 0.500000\n"
    "Time span [s]: 12.250000\n"
    "Counts A: 4000000000\n"
    "Counts B: 7\n"
    "Tau resolution [s]: 0.00000002500000\n"
    "\n taustep       tau/s        G(A,A)    G(B,B)    G(A,B)\n"
    "      6     0.0000001500    2.5000   -0.5000    1.2346\n"
    "    100     0.0000025000    3.5000   -0.7500    1.2346\n";

// A locale whose decimal separator is a comma, when the system has one.
bool UseCommaLocale() {
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "German_Germany.1252",
                             "German", "de-DE", "deu"}) {
        // On success the locale stays set for the caller; the C locale is restored only when no
        // name yields "1,5".
        if (std::setlocale(LC_ALL, name)) {
            char buf[16];
            std::snprintf(buf, sizeof buf, "%.1f", 1.5);
            if (std::string(buf) == "1,5") return true;
        }
    }
    std::setlocale(LC_ALL, "C");
    return false;
}

TEST(CorExport, GoldenTextWithDecimalPointsInAnyLocale) {
    const std::string plain = FormatCorExport(Header(), Sample());
    EXPECT_EQ(plain, kGolden);
    const bool comma = UseCommaLocale();
#ifdef _WIN32
    ASSERT_TRUE(comma);  // Windows always has one; the check must not pass vacuously there
#endif
    // Formatted again under the comma locale, and it must still equal the golden text.
    const std::string localised = FormatCorExport(Header(), Sample());
    char buf[16];
    std::snprintf(buf, sizeof buf, "%.1f", 1.5);
    const std::string userFormat = buf;  // the process-wide locale was left as it was
    // Restored before the assertions, so a failing check cannot leave the comma locale set for
    // later tests.
    std::setlocale(LC_ALL, "C");
    EXPECT_EQ(localised, kGolden);
    if (comma) {
        EXPECT_EQ(userFormat, "1,5");
    } else {
        GTEST_LOG_(INFO) << "no comma-decimal locale here; checked in C only";
    }
}

TEST(CorExport, FixedPointMatchesPrintfInTheCLocale) {
    std::setlocale(LC_ALL, "C");
    // Includes negative zero, a value that rounds across a digit (-3.99995) and values wider than
    // the field. Each is tried with a zero width and with the widths and precisions the export
    // uses.
    const double values[] = {0, -0.0, 1e-12, 0.123456789, -3.99995, 12345.678, 1e20, 2.5e-8};
    for (double v : values) {
        for (auto [w, p] : {std::pair{0, 6}, {15, 14}, {12, 10}, {9, 4}}) {
            char buf[64];
            std::snprintf(buf, sizeof buf, "%*.*f", w, p, v);
            EXPECT_EQ(FormatFixedPoint(v, w, p), buf) << v;
        }
    }
    // Non-finite values are right-aligned in the field like printf's nan and inf.
    EXPECT_EQ(FormatFixedPoint(NAN, 9, 4), "      nan");
    EXPECT_EQ(FormatFixedPoint(-INFINITY, 9, 4), "     -inf");
    // 1e308 has 309 integer digits, plus the point and four decimals, so the output must not be
    // cut to a small buffer.
    EXPECT_EQ(FormatFixedPoint(1e308, 0, 4).size(), 309u + 5u);
}

bool EndsWithColumnHeads(const std::string& text) {
    const std::string heads = "G(B,B)    G(A,B)\n";
    return text.size() >= heads.size() &&
           text.compare(text.size() - heads.size(), heads.size(), heads) == 0;
}

TEST(CorExport, NoRowsBelow150nsAndNoCrashOnEmptyOrBadResults) {
    CorrDisplay d = Sample();
    // 149.9 ns is just below the threshold and NaN compares false, so neither row is written and
    // the text ends at the column heads.
    d.tau[2] = 149.9e-9;
    d.tau[3] = NAN;
    std::string text = FormatCorExport(Header(), d);
    EXPECT_TRUE(EndsWithColumnHeads(text)) << text;

    // A default display with no lags must still give the full header.
    CorrDisplay empty;
    text = FormatCorExport(Header(), empty);
    EXPECT_TRUE(EndsWithColumnHeads(text)) << text;

    CorrDisplay zeroRes = Sample();
    zeroRes.tauResolution = 0;  // steps would be infinite
    zeroRes.lagCount = 9999;    // more than the arrays hold
    text = FormatCorExport(Header(), zeroRes);
    // The infinite step prints as 2147483647, the largest 32-bit int.
    EXPECT_NE(text.find("\n2147483647     0.0000001500"), std::string::npos);
}

// Only lags with tau from 150 ns up to but not including 1 us, at an index of at most lagCount -
// 2, enter the mean G values.
TEST(CorrReadouts, MeansOverTheLagsFrom150nsToBelow1us) {
    CorrDisplay d;
    d.lagCount = 6;
    const double tau[] = {100e-9, 150e-9, 500e-9, 999e-9, 1e-6, 5e-6};
    for (int i = 0; i < 6; ++i) {
        d.tau[i] = tau[i];
        d.gAA[i] = i;
        d.gBB[i] = 2 * i;
        d.gAB[i] = 10;
    }
    d.nA = 100;
    d.nB = 300;
    d.timeSpan = 2.0;
    CorrReadouts r = ComputeCorrReadouts(d);
    ASSERT_TRUE(r.defined);
    EXPECT_DOUBLE_EQ(r.g0AA, 2.0);  // lags 1, 2, 3 (4 is 1 us, 5 is past n-2)
    EXPECT_DOUBLE_EQ(r.g0BB, 4.0);
    // Brightness is the count times its mean G over the span, so 100 x 2 / 2 = 100 for A. The
    // cross value is built on both counts, 400 = 100 + 300.
    EXPECT_DOUBLE_EQ(r.brightA, 100 * 2.0 / 2.0);
    EXPECT_DOUBLE_EQ(r.brightB, 300 * 4.0 / 2.0);
    EXPECT_DOUBLE_EQ(r.brightAB, 400 * 10.0 / 4.0);

    // A zero span gives zero brightness rather than a division by zero.
    d.timeSpan = 0;
    r = ComputeCorrReadouts(d);
    EXPECT_EQ(r.brightA, 0.0);
    EXPECT_EQ(r.brightAB, 0.0);

    // No lag is left in the 150 ns to 1 us range, so the readouts are undefined and both texts
    // read n.a.
    d.tau[1] = d.tau[2] = d.tau[3] = 2e-6;  // a coarse T3 grid
    r = ComputeCorrReadouts(d);
    EXPECT_FALSE(r.defined);
    const CorrReadoutTexts t = FormatCorrReadout(r, r.g0AA, r.brightA);
    EXPECT_STREQ(t.g0, " n.a. ");
    EXPECT_STREQ(t.brightness, " n.a. ");
}

TEST(CorrReadouts, TextsFollowTheirFormats) {
    CorrReadouts r;
    r.defined = true;
    std::setlocale(LC_ALL, "C");
    // G shows three decimals and brightness is rounded to a whole number (1234.6 to 1235), each
    // with one space on either side.
    CorrReadoutTexts t = FormatCorrReadout(r, 0.12345, 1234.6);
    EXPECT_STREQ(t.g0, " 0.123 ");
    EXPECT_STREQ(t.brightness, " 1235 ");
    t = FormatCorrReadout(r, 1e300, -1e300);
    // A huge value fills the text buffer up to its last byte and no further.
    EXPECT_EQ(std::string(t.brightness).size(), sizeof t.brightness - 1);
}

// The share of start photons counted shows while it is below 100 %, never as 100.0.
TEST(CorrReadouts, CountedShareShowsOnlyBelowAll) {
    std::setlocale(LC_ALL, "C");
    const struct {
        double share;
        const char* text;
    } cases[] = {
        {1.0, ""},
        {0.66561, "counted 66.5 %"},
        {0.99999, "counted 99.9 %"},
        {0.0, "counted 0.0 %"},
        {NAN, "counted 0.0 %"},
    };
    // 0.66561 shows as 66.5 and 0.99999 as 99.9, so the share is cut rather than rounded and a
    // share below one never reads 100.0. NaN shows as 0.0.
    for (const auto& c : cases) {
        CorrDisplay d = Sample();
        d.countedShare = c.share;
        EXPECT_EQ(c.text, FormatCorrCountedShare(d)) << c.share;
    }
    EXPECT_EQ("", FormatCorrCountedShare(CorrDisplay{}));  // before any result
}

}  // namespace
}  // namespace ts770
