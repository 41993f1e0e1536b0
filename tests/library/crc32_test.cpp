/*
 * Checks Crc32 in three ways: an empty input, three fixed check strings, and a bitwise reference
 * loop over an 80-byte pattern. The loop covers every start offset from 0 to 7 and every length
 * that fits, so each alignment and each tail length of the eight-byte path is compared with the
 * plain definition.
 */
#include "crc32.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Passes the string's bytes without the terminating zero, so only the visible characters are
// checked.
uint32_t CrcOf(const char* text) {
    return Crc32(reinterpret_cast<const uint8_t*>(text), static_cast<unsigned>(std::strlen(text)));
}

TEST(Crc32, EmptyInputIsZero) {
    EXPECT_EQ(0u, Crc32(nullptr, 0));
}

TEST(Crc32, MatchesPublishedValues) {
    EXPECT_EQ(0xCBF43926u, CrcOf("123456789"));  // the standard check value
    EXPECT_EQ(0x414FA339u, CrcOf("The quick brown fox jumps over the lazy dog"));
    EXPECT_EQ(0xE8B7BE43u, CrcOf("a"));
}

// Eight bytes are folded in at a time: every length and start offset against the
// plain bitwise definition.
TEST(Crc32, EqualsTheBitwiseDefinitionAtEveryLengthAndOffset) {
    uint8_t bytes[80];
    for (size_t i = 0; i < sizeof bytes; ++i) bytes[i] = static_cast<uint8_t>(i * 151 + 7);
    for (unsigned offset = 0; offset < 8; ++offset) {
        for (unsigned length = 0; offset + length <= sizeof bytes; ++length) {
            // The reference starts with all ones, folds in each byte, shifts right one bit at a
            // time using the constant below, and inverts at the end. The library must give the
            // same result at every offset and length.
            uint32_t crc = 0xFFFFFFFFu;
            for (unsigned i = 0; i < length; ++i) {
                crc ^= bytes[offset + i];
                for (int bit = 0; bit < 8; ++bit)
                    crc = (crc & 1u) ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
            }
            ASSERT_EQ(crc ^ 0xFFFFFFFFu, Crc32(bytes + offset, length)) << offset << "+" << length;
        }
    }
}

}  // namespace
