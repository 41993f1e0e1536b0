/*
 * Tests CVersionInfo, which holds four 16-bit version parts read from text or from two double
 * words. Parameterized tables cover how text is parsed and how two versions compare, and single
 * tests cover partial updates, formatting into buffers and strings, and copying.
 */
#include "version_info.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct Parts {
    int p1, p2, p3, p4;
};

// Gathers the four parts so each table row can be compared field by field.
Parts PartsOf(const CVersionInfo& v) {
    return {v.GetPart1(), v.GetPart2(), v.GetPart3(), v.GetPart4()};
}

struct ParseCase {
    const char* text;
    Parts expected;
};

class VersionTextParse : public ::testing::TestWithParam<ParseCase> {};

TEST_P(VersionTextParse, ReadsPartsAsNumbers) {
    const ParseCase& c = GetParam();
    CVersionInfo v(c.text);
    Parts p = PartsOf(v);
    EXPECT_EQ(c.expected.p1, p.p1) << c.text;
    EXPECT_EQ(c.expected.p2, p.p2) << c.text;
    EXPECT_EQ(c.expected.p3, p.p3) << c.text;
    EXPECT_EQ(c.expected.p4, p.p4) << c.text;
}

// Each part keeps only its low 16 bits. For example, 5000000000 is 76293 × 65536 + 61952, so it
// reads as 61952; -1 reads as 65535.
INSTANTIATE_TEST_SUITE_P(
    Table, VersionTextParse,
    ::testing::Values(ParseCase{"2.1", {2, 1, 0, 0}}, ParseCase{"1.2.3.4", {1, 2, 3, 4}},
                      ParseCase{"1.10", {1, 10, 0, 0}},
                      // only the low 16 bits of a large part are kept
                      ParseCase{"70000", {4464, 0, 0, 0}},
                      ParseCase{"4294967297.65536", {1, 0, 0, 0}},
                      ParseCase{"5000000000", {61952, 0, 0, 0}},
                      // an empty part reads as 0, the parts after it still count
                      ParseCase{"2..3", {2, 0, 3, 0}},
                      // a fifth part is ignored
                      ParseCase{"1.2.3.4.5", {1, 2, 3, 4}},
                      // non-numeric text reads as 0; digits after it do not count
                      ParseCase{"R2.5", {0, 5, 0, 0}}, ParseCase{"3a.7", {3, 7, 0, 0}},
                      // blanks and sign as atol reads them
                      ParseCase{"  +4. -1", {4, 65535, 0, 0}},
                      // a trailing dot leaves the next part untouched
                      ParseCase{"6.", {6, 0, 0, 0}}, ParseCase{"", {0, 0, 0, 0}}));

// SetFromText overwrites only the parts the text gives and keeps the others, and a null text
// changes nothing. Only the constructor starts from zeros.
TEST(VersionInfo, PartsNotGivenKeepTheirValues) {
    CVersionInfo v("9.8.7.6");
    v.SetFromText("1.2");
    EXPECT_EQ(1, v.GetPart1());
    EXPECT_EQ(2, v.GetPart2());
    EXPECT_EQ(7, v.GetPart3());
    EXPECT_EQ(6, v.GetPart4());
    v.SetFromText(nullptr);
    EXPECT_EQ(1, v.GetPart1());
}

struct CompareCase {
    const char* left;
    const char* right;
    int expected;
};

class VersionCompare : public ::testing::TestWithParam<CompareCase> {};

// Each pair is compared in both directions, and ==, > and < must agree with Compare's sign.
TEST_P(VersionCompare, FirstDifferingPartDecides) {
    const CompareCase& c = GetParam();
    CVersionInfo a(c.left), b(c.right);
    EXPECT_EQ(c.expected, a.Compare(b)) << c.left << " vs " << c.right;
    EXPECT_EQ(-c.expected, b.Compare(a)) << c.right << " vs " << c.left;
    EXPECT_EQ(c.expected == 0, a == b);
    EXPECT_EQ(c.expected > 0, a > b);
    EXPECT_EQ(c.expected < 0, a < b);
}

// Parts compare as numbers, so 1.10 is above 1.9, and missing trailing parts count as 0.
INSTANTIATE_TEST_SUITE_P(Table, VersionCompare,
                         ::testing::Values(CompareCase{"1.10", "1.9", 1},
                                           CompareCase{"3.0.0.1", "3.0.0.0", 1},
                                           CompareCase{"3.0", "3.0.0.0", 0},
                                           CompareCase{"2.0", "1.65535.65535.65535", 1},
                                           // 70000 wraps to 4464: below 5000
                                           CompareCase{"70000", "5000", -1},
                                           CompareCase{"2..3", "2.0.3.0", 0},
                                           CompareCase{"1.2.3.4.5", "1.2.3.4", 0},
                                           // parts compare unsigned: 65535 is highest
                                           CompareCase{"-1", "32768", 1}));

TEST(VersionInfo, FormatsTheFourShapes) {
    CVersionInfo v("2.1.0.7");
    char buffer[CVersionInfo::kMaxFormattedLength];
    EXPECT_STREQ("2.1.0.7", v.FormatVersion(buffer, sizeof buffer));
    // Major-minor uses only the first two parts, and the comma form replaces the dots.
    EXPECT_STREQ("2.1", v.FormatMajorMinor(buffer, sizeof buffer));
    EXPECT_STREQ("2,1,0,7", v.FormatCommaVersion(buffer, sizeof buffer));
    EXPECT_STREQ("2.1.0.7", v.GetVersionText());
    std::string text;
    v.FormatVersion(text);
    EXPECT_EQ("2.1.0.7", text);
    v.FormatMajorMinor(text);
    EXPECT_EQ("2.1", text);
    v.FormatProductAndVersion(text);
    // An empty product name still leaves the separating blank before the version.
    EXPECT_EQ(" 2.1", text);  // no product name yet
}

// The longest text is four 5-digit parts and three dots, 23 characters, so kMaxFormattedLength
// must hold at least 24.
TEST(VersionInfo, LargestVersionFitsTheFormatBuffer) {
    CVersionInfo v("65535.65535.65535.65535");
    char buffer[CVersionInfo::kMaxFormattedLength];
    EXPECT_STREQ("65535.65535.65535.65535", v.FormatVersion(buffer, sizeof buffer));
    char small[6];
    // A 6-byte buffer takes five characters and the terminator.
    EXPECT_STREQ("65535", v.FormatVersion(small, sizeof small));  // cut, terminated
}

TEST(VersionInfo, TextConstructorGivesZeroesForMissingParts) {
    char buffer[CVersionInfo::kMaxFormattedLength];
    EXPECT_STREQ("2.1.0.0", CVersionInfo("2.1").FormatVersion(buffer, sizeof buffer));
    EXPECT_STREQ("0.0.0.0", CVersionInfo().FormatVersion(buffer, sizeof buffer));
    EXPECT_STREQ("", CVersionInfo().GetProductName());
}

TEST(VersionInfo, SetFileVersionSplitsTheDoubleWords) {
    CVersionInfo v;
    // The high word of each double word gives the first part of its pair and the low word the
    // second: 0x00020001 gives 2 and 1.
    v.SetFileVersion(0x00020001u, 0x00000007u);
    EXPECT_STREQ("2.1.0.7", v.GetVersionText());
    v.SetPart3(9);
    v.SetPart4(65535);
    EXPECT_STREQ("2.1.9.65535", v.GetVersionText());
    v.Clear();
    EXPECT_STREQ("0.0.0.0", v.GetVersionText());
}

TEST(VersionInfo, CopyAndAssignmentTakePartsAndStrings) {
    CVersionInfo a("1.2.3.4");
    CVersionInfo b(a);
    EXPECT_EQ(0, b.Compare(a));
    CVersionInfo c("9.9");
    c = a;
    EXPECT_EQ(0, c.Compare(a));
    CVersionInfo& self = c;
    // Assigning an object to itself must leave its parts and text intact.
    c = self;
    EXPECT_STREQ("1.2.3.4", c.GetVersionText());
}

}  // namespace
