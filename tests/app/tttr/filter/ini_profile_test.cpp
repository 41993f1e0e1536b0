/*
 * Tests IniFindValue, which looks up a key in a named section of INI text and returns its value,
 * or nothing when either is absent. Section and key names ignore case and surrounding blanks, and
 * values are trimmed. Only the first section of a name and the first key within it count. Inline
 * semicolons stay in the value, quotes are stripped, and long values are cut to kIniValueMaxChars.
 * Malformed text and NUL bytes are passed over.
 */
#include "ini_profile.h"

#include <gtest/gtest.h>

#include <string>

namespace ts770 {
namespace {

// An absent value maps to "<missing>", which keeps it apart from a present but empty one.
std::string Get(const std::string& text, const char* section, const char* key) {
    return IniFindValue(text, section, key).value_or("<missing>");
}

TEST(IniProfile, NamesIgnoreCaseAndBlanksAndValuesAreTrimmed) {
    const std::string text = "  [ MainFilter ]  \r\n  TimeRange   =  4100 \r\nusechans=0x103\r\n";
    EXPECT_EQ(Get(text, "mainfilter", "timerange"), "4100");
    EXPECT_EQ(Get(text, "MAINFILTER", "USECHANS"), "0x103");
    EXPECT_EQ(Get(text, "MainFilter", "passchans"), "<missing>");
    EXPECT_EQ(Get(text, "Other", "timerange"), "<missing>");
}

TEST(IniProfile, FirstSectionAndFirstKeyWin) {
    const std::string text = "[A]\nk = 1\nk = 2\n[b]\nk = 3\n[a]\nk = 4\nonlylater = 5\n";
    EXPECT_EQ(Get(text, "a", "k"), "1");
    EXPECT_EQ(Get(text, "B", "k"), "3");
    // Only the first section of a name is searched.
    EXPECT_EQ(Get(text, "a", "onlylater"), "<missing>");
}

TEST(IniProfile, InlineSemicolonStaysInTheValueAndCommentLinesAreSkipped) {
    const std::string text = "; k = 9\n[s]\n;k = 8\nk = 7 ; must be 0 or 1\n";
    // Lines that start with ';' are comments even when they hold a key.
    EXPECT_EQ(Get(text, "s", "k"), "7 ; must be 0 or 1");
}

TEST(IniProfile, QuotesKeyWithoutEqualsAndEmptyValue) {
    const std::string text = "[s]\nq = \"a b\"\nbare\nempty =\n";
    EXPECT_EQ(Get(text, "s", "q"), "a b");
    EXPECT_EQ(Get(text, "s", "bare"), "");
    EXPECT_EQ(Get(text, "s", "empty"), "");
}

TEST(IniProfile, LongValueIsCutAndLastLineNeedsNoNewline) {
    const std::string text = "[s]\nlong = " + std::string(10000, 'x') + "\nend = 1";
    EXPECT_EQ(Get(text, "s", "long"), std::string(kIniValueMaxChars, 'x'));
    EXPECT_EQ(Get(text, "s", "end"), "1");
}

TEST(IniProfile, BinaryGarbageDoesNotCrash) {
    std::string text;
    unsigned x = 12345;
    for (int i = 0; i < 20000; ++i) {
        x = x * 1103515245u + 12345u;
        text.push_back(static_cast<char>(x >> 24));
    }
    text += "\n[s]\nk = 1\n";
    // A NUL early in the text does not end the search; the section added after the garbage is
    // still found.
    text.insert(text.begin() + 10, '\0');
    EXPECT_EQ(Get(text, "s", "k"), "1");
    // Cut at 20000 characters, the text loses the appended section.
    EXPECT_EQ(Get(text.substr(0, 20000), "s", "k"), "<missing>");
    EXPECT_EQ(Get("[", "s", "k"), "<missing>");
    // A line with an unclosed bracket is no section header and is passed over.
    EXPECT_EQ(Get("[s\nk=2", "s", "k"), "<missing>");
    // The unclosed "[t" line is skipped, so k=2 still counts as part of [s].
    EXPECT_EQ(Get("[s]\n[t\nk=2", "s", "k"), "2");
    EXPECT_EQ(Get("", "s", "k"), "<missing>");
}

}  // namespace
}  // namespace ts770
