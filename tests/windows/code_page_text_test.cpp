// Names chosen in wide characters, as the program's single-byte code page holds them:
// exactly, or not at all (never a look-alike or a '?').
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "code_page_text.h"

namespace {

struct NameCase {
    const wchar_t* wide;
    bool held;
    const char* text;  // the code page's bytes when held
};

TEST(CodePageText, NamesAreHeldExactlyOrRefused) {
    if (::GetACP() != 1252) GTEST_SKIP() << "the cases are those of code page 1252";
    const NameCase cases[] = {
        {L"C:\\data\\run 1.bhu", true, "C:\\data\\run 1.bhu"},
        {L"C:\\M\u00fcller\\\u00e9t\u00e9.bhu", true, "C:\\M\xfcller\\\xe9t\xe9.bhu"},
        {L"C:\\what?\\run.bhu", true, "C:\\what?\\run.bhu"},  // a '?' of the user's own
        {L"C:\\\u20ac 5\\run.bhu", true, "C:\\\x80 5\\run.bhu"},
        {L"C:\\\u03a9\\run.bhu", false, ""},          // not in the code page at all
        {L"C:\\\u0100ngstr\\run.bhu", false, ""},     // best fit would give "A"
        {L"C:\\\u221e\\run.bhu", false, ""},          // best fit would give "8"
        {L"C:\\\u6e2c\u5b9a\\run.bhu", false, ""},    // two characters, no fit
        {L"", true, ""},
    };
    for (const NameCase& c : cases) {
        std::string text = "previous";
        EXPECT_EQ(c.held, CodePageTextOf(c.wide, &text)) << c.text;
        EXPECT_EQ(c.text, text);
    }
}

TEST(CodePageText, HeldTextReadsBackAsTheSameName) {
    const std::wstring name = L"C:\\Daten\\Messung_7.bhu";
    std::string text;
    ASSERT_TRUE(CodePageTextOf(name, &text));
    EXPECT_EQ(name, WideTextOf(text));
}

}  // namespace
