/*
 * Checks the two version-text helpers. FormatVersionPairs writes a firmware and gateware pair into
 * a buffer of kFwGwVersionTextBytes and returns the number of characters written. ParseVersionText
 * reads a 13-character field into a model number and two small numbers. The format tests fill the
 * buffer past its end with 'x', so any write beyond 24 bytes shows up. The parse table runs each
 * text through a copy followed by digits, and checks that the output is left as it was whenever a
 * text is refused.
 */
#include "version_text.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "ts770lib.h"

namespace {

TEST(FormatVersionPairs, WritesFirmwareAndGateware) {
    char text[kFwGwVersionTextBytes];
    // "FW 0.30 - GW 2.4" is 16 characters, and the terminator is not counted in the result.
    EXPECT_EQ(16, FormatVersionPairs(text, 0, 30, 2, 4));
    EXPECT_STREQ("FW 0.30 - GW 2.4", text);
}

TEST(FormatVersionPairs, LargestValuesFitTheBuffer) {
    char text[kFwGwVersionTextBytes + 8];
    std::memset(text, 'x', sizeof text);
    // 255 in all four places gives the longest text: 23 characters, which with the terminator fill
    // the 24 bytes exactly.
    EXPECT_EQ(23, FormatVersionPairs(text, 255, 255, 255, 255));
    EXPECT_STREQ("FW 255.255 - GW 255.255", text);
    EXPECT_EQ('x', text[kFwGwVersionTextBytes]);  // nothing written past 24 bytes
}

TEST(FormatVersionPairs, GarbageValuesAreCutNotOverflowed) {
    char text[kFwGwVersionTextBytes + 8];
    std::memset(text, 'x', sizeof text);
    // Each -2000000000 alone takes 11 characters, so the text is cut at 23 characters and still
    // terminated in the last byte.
    const int n = FormatVersionPairs(text, -2000000000, -2000000000, 7, 7);
    EXPECT_EQ(kFwGwVersionTextBytes - 1, n);
    EXPECT_EQ('\0', text[kFwGwVersionTextBytes - 1]);
    EXPECT_EQ('x', text[kFwGwVersionTextBytes]);
}

struct ParseCase {
    const char* text;  // 13 characters
    int result;
    unsigned model, a, b;
};

class ParseVersionTextTable : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParseVersionTextTable, ParsesOrRefuses) {
    const ParseCase& c = GetParam();
    ASSERT_EQ(13u, std::strlen(c.text));
    // The text in the flash record is not terminated: parse a copy followed by digits.
    char field[20];
    std::memcpy(field, c.text, 13);
    std::memcpy(field + 13, "9999999", 7);
    // The 0xAAAA and 0xAA pattern cannot come from any refused case, so it shows whether a failed
    // parse wrote anything.
    ModuleVersionText out{0xAAAA, 0xAA, 0xAA};
    EXPECT_EQ(c.result, ParseVersionText(field, &out));
    if (c.result == 0) {
        EXPECT_EQ(c.model, out.model);
        EXPECT_EQ(c.a, out.a);
        EXPECT_EQ(c.b, out.b);
    } else {
        EXPECT_EQ(0xAAAA, out.model);  // untouched on failure
    }
}

// Fields sit at fixed places: the model in characters 4 to 7, the first number in 9 and 10, the
// second in 11 and 12. Characters 0 to 3 and 8 are not checked, as "    0000x0000" shows. For
// "TSM-0770-0102", "0770" gives 770, "01" gives 1 and "02" gives 2, and the trailing 9s are never
// read.
INSTANTIATE_TEST_SUITE_P(
    Cases, ParseVersionTextTable,
    ::testing::Values(ParseCase{"TSM-0770-0102", 0, 770, 1, 2},
                      ParseCase{"TSM-65535-255", TS770_ERROR_INVALID_RDATA, 0, 0, 0},  // "-2" at 9
                      ParseCase{"TSM-6553 2552", 0, 6553, 25, 52},
                      ParseCase{"XXXXx999x9999", TS770_ERROR_INVALID_RDATA, 0, 0, 0},
                      ParseCase{"    0000x0000", 0, 0, 0, 0},
                      ParseCase{"TSM-  12x 3 4", 0, 12, 3, 4},  // %u skips blanks
                      ParseCase{"TSM-12abx1a2b", 0, 12, 1, 2},  // stops at a non-digit
                      ParseCase{"TSM-abcdx0102", TS770_ERROR_INVALID_RDATA, 0, 0, 0},
                      ParseCase{"TSM-0770x  02", TS770_ERROR_INVALID_RDATA, 0, 0, 0},
                      ParseCase{"TSM--001x0102", TS770_ERROR_INVALID_RDATA, 0, 0, 0},
                      ParseCase{"TSM-+770x+1+2", 0, 770, 1, 2},
                      ParseCase{"TSM-0770x-0+0", 0, 770, 0, 0}));

TEST(ParseVersionText, FieldsAreBoundedByTheirCharacters) {
    // 99 fits a byte; the parse must not read the next field into this one.
    ModuleVersionText out{};
    ASSERT_EQ(0, ParseVersionText("TSM-9999.9999", &out));
    EXPECT_EQ(9999, out.model);
    EXPECT_EQ(99, out.a);
    EXPECT_EQ(99, out.b);
}

}  // namespace
