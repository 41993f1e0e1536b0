#include "crc32.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

uint32_t CrcOf(const char* text) {
    return Crc32(reinterpret_cast<const uint8_t*>(text), static_cast<unsigned>(std::strlen(text)));
}

TEST(Crc32, EmptyInputIsZero) { EXPECT_EQ(0u, Crc32(nullptr, 0)); }

TEST(Crc32, MatchesPublishedValues) {
    EXPECT_EQ(0xCBF43926u, CrcOf("123456789"));  // the standard check value
    EXPECT_EQ(0x414FA339u, CrcOf("The quick brown fox jumps over the lazy dog"));
    EXPECT_EQ(0xE8B7BE43u, CrcOf("a"));
}

}  // namespace
