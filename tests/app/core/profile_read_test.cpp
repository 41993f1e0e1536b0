// Range-checked profile reads, floats as 32-bit patterns.
#include "profile_read.h"

#include <gtest/gtest.h>

#include <limits>

#include "memory_profile_store.h"

namespace {

// FloatPattern reinterprets the float's bits as an int. 5.0f is 0x40A00000 = 1084227584, and
// WriteProfileFloat stores that int, so a plain integer read returns the pattern.
TEST(ProfileFloat, StoredAsTheFloatBitPattern) {
    EXPECT_EQ(1084227584, FloatPattern(5.0f));  // 0x40A00000
    // 0xBF800000 is above INT_MAX, so the expected value is cast to int and is negative.
    EXPECT_EQ(static_cast<int>(0xBF800000u), FloatPattern(-1.0f));
    EXPECT_EQ(5.0f, FloatFromPattern(1084227584));
    MemoryProfileStore store;
    ASSERT_TRUE(WriteProfileFloat(store, "TTTRCorrelation", "CorrYMax", 20.0f));
    EXPECT_EQ(FloatPattern(20.0f), store.GetProfileInt("TTTRCorrelation", "CorrYMax", 0));
}

struct FloatCase {
    bool stored;
    float value;
    float expected;
};

class ProfileFloatRange : public ::testing::TestWithParam<FloatCase> {};

// The range is -1..100 with default 5. Both bounds are accepted, while -1.5, 150, NaN and infinity
// all give the default.
TEST_P(ProfileFloatRange, OutsideTheRangeGivesTheDefault) {
    MemoryProfileStore store;
    if (GetParam().stored) WriteProfileFloat(store, "S", "K", GetParam().value);
    EXPECT_EQ(GetParam().expected, ReadFloatInRange(store, "S", "K", -1.0f, 100.0f, 5.0f));
}

INSTANTIATE_TEST_SUITE_P(
    Table, ProfileFloatRange,
    ::testing::Values(FloatCase{false, 0.0f, 5.0f}, FloatCase{true, 150.0f, 5.0f},
                      FloatCase{true, 20.0f, 20.0f}, FloatCase{true, -1.0f, -1.0f},
                      FloatCase{true, 100.0f, 100.0f}, FloatCase{true, -1.5f, 5.0f},
                      FloatCase{true, std::numeric_limits<float>::quiet_NaN(), 5.0f},
                      FloatCase{true, std::numeric_limits<float>::infinity(), 5.0f}));

// One stored -1 read three ways: it is kept as signed in -5..5, but as unsigned it is 4294967295,
// outside 0..1, so the read gives 7.
TEST(ProfileInt, SignedAndUnsignedRanges) {
    MemoryProfileStore store;
    store.WriteProfileInt("S", "Neg", -1);
    // -1 is 4,294,967,295 unsigned: outside 0..1
    EXPECT_EQ(7u, ReadUnsignedInRange(store, "S", "Neg", 0, 0, 1, 7));
    EXPECT_EQ(-1, ReadIntInRange(store, "S", "Neg", 0, -5, 5, 3));
    EXPECT_EQ(0xFFFFFFFFu, ReadUnsigned(store, "S", "Neg", 0));
    EXPECT_EQ(0xFFFFFFFFu, ReadUnsigned(store, "S", "Missing", 0xFFFFFFFFu));
    // ChannelKey appends the channel index to the key stem.
    EXPECT_EQ("InpChanOffs1", ChannelKey("InpChanOffs", 1));
}

// Section and key names match without regard to case. A string read of an integer entry gives its
// default, and after a string write the integer read gives its default 9. After
// FailWritesAfter(1), the first write succeeds and the second fails, leaving no entry.
TEST(MemoryStore, NamesIgnoreCaseAndTypesStaySeparate) {
    MemoryProfileStore store;
    store.WriteProfileInt("Display", "DispRate", 200);
    EXPECT_EQ(200, store.GetProfileInt("DISPLAY", "disprate", 0));
    EXPECT_EQ("x", store.GetProfileString("Display", "DispRate", "x"));
    store.WriteProfileString("Display", "DispRate", "text");
    EXPECT_EQ(9, store.GetProfileInt("Display", "DispRate", 9));
    store.FailWritesAfter(1);
    EXPECT_TRUE(store.WriteProfileInt("A", "B", 1));
    EXPECT_FALSE(store.WriteProfileInt("A", "C", 1));
    EXPECT_FALSE(store.Contains("A", "C"));
}

}  // namespace
