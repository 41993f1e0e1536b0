/*
 * Checks the back-end's text helpers. TrimmedText trims whitespace within a byte limit and gives
 * an empty string for null or blank input. NarrowText turns a character it cannot narrow into '?'
 * and stops at a zero. CopyText writes at most size-1 bytes plus a terminator and zero-fills the
 * rest of the given size.
 */
#include "winusb/device_text.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using namespace winbackend;

TEST(DeviceText, TrimAndNarrow) {
    EXPECT_EQ("abc", TrimmedText("  abc \t\n", 32));
    EXPECT_EQ("ab", TrimmedText(" abcdef", 3)) << "only the given bytes are looked at";
    EXPECT_EQ("", TrimmedText(nullptr, 8));
    EXPECT_EQ("", TrimmedText("   ", 8));
    EXPECT_EQ("A?B", NarrowText(u"A\u20acB"));
    EXPECT_EQ("AB", NarrowText(std::u16string(u"AB\0CD", 5))) << "ends at the first zero";
}

TEST(DeviceText, CopyIsBoundedAndTerminated) {
    char buffer[8];
    std::memset(buffer, 'x', sizeof buffer);
    // With size 6 only "12345" and a terminator are written, so buffer[6] keeps its 'x'.
    CopyText("1234567890", buffer, 6);
    EXPECT_STREQ("12345", buffer);
    EXPECT_EQ('x', buffer[6]);
    CopyText("ab", buffer, 6);
    EXPECT_EQ(0, std::memcmp("ab\0\0\0\0", buffer, 6));
    CopyText("ab", nullptr, 6);
    CopyText("ab", buffer, 0);
    EXPECT_EQ('a', buffer[0]);
}

}  // namespace
