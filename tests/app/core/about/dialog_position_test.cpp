// Where a position-remembering dialog reopens, what it stores, and its profile values.

#include "dialog_position.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "memory_profile_store.h"
#include "profile_read.h"

namespace {

// W and H are the virtual screen passed to Restore. kCreatedAt is where the dialog lands on any
// axis whose stored value is rejected.
constexpr int W = 1920, H = 1080;
constexpr WindowPoint kCreatedAt{300, 200};

// Each axis is judged alone. A value is used only if it is not negative and lies below the screen
// size minus 50: X 1869 (W - 51) is kept, 1870 (W - 50) falls back to 300. Zero counts as a real
// position.
TEST(DialogPosition, StoredCoordinatesWithinTheVirtualScreenAreUsed) {
    struct Case {
        const char* name;
        int x, y;
        int expectedX, expectedY;
    } cases[] = {
        {"never stored", kPositionNotStored, kPositionNotStored, 300, 200},
        {"both valid", 10, 20, 10, 20},
        {"zero is a position", 0, 0, 0, 0},
        {"X at width minus 50 ignored", W - 50, 20, 300, 20},
        {"X at width minus 51 used", W - 51, 20, W - 51, 20},
        {"Y at height minus 50 ignored", 10, H - 50, 10, 200},
        {"Y at height minus 51 used", 10, H - 51, 10, H - 51},
        {"only Y valid", -5, 40, 300, 40},
        {"negative counts as not stored", -1, -1, 300, 200},
        {"beyond the screen", 5000, 5000, 300, 200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MemoryProfileStore store;
        // The "never stored" case writes no key at all, so Restore sees an absent key rather than
        // a sentinel value.
        if (c.x != kPositionNotStored) store.WriteProfileInt("TraceMap", "WindowPosX", c.x);
        if (c.y != kPositionNotStored) store.WriteProfileInt("TraceMap", "WindowPosY", c.y);
        DialogProfile profile(store, "TraceMap");
        WindowPoint p = profile.Restore(W, H, kCreatedAt);
        EXPECT_EQ(c.expectedX, p.x);
        EXPECT_EQ(c.expectedY, p.y);
    }
}

// A minimised dialog writes nothing, so the seeded 7 and 8 survive. Otherwise both keys are
// written, with each negative coordinate clamped to 0 on its own axis.
TEST(DialogPosition, SavingWritesBothKeysNegativeAsZeroMinimisedNothing) {
    struct Case {
        const char* name;
        bool minimised;
        WindowPoint topLeft;
        bool writes;
        int x, y;
    } cases[] = {
        {"normal", false, {120, 340}, true, 120, 340},
        {"dragged off left and top", false, {-30, -4}, true, 0, 0},
        {"off left only", false, {-30, 50}, true, 0, 50},
        {"minimised", true, {-32000, -32000}, false, 7, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MemoryProfileStore store;
        store.WriteProfileInt("SeqMode", "WindowPosX", 7);
        store.WriteProfileInt("SeqMode", "WindowPosY", 8);
        // Clearing the log after seeding makes the write count reflect only what Save did.
        store.ClearWriteLog();
        DialogProfile profile(store, "SeqMode");
        EXPECT_TRUE(profile.Save(c.minimised, c.topLeft));
        EXPECT_EQ(c.writes ? 2u : 0u, store.WriteLog().size());
        EXPECT_EQ(c.x, store.GetProfileInt("SeqMode", "WindowPosX", -1));
        EXPECT_EQ(c.y, store.GetProfileInt("SeqMode", "WindowPosY", -1));
    }
}

// Save fails if either write fails. FailWritesAfter(1) lets X through and fails Y; with 0 the
// first write fails as well, and the result is still false.
TEST(DialogPosition, SaveReportsTheSecondWrite) {
    MemoryProfileStore store;
    DialogProfile profile(store, "SeqMode");
    store.FailWritesAfter(1);  // X written, Y fails
    EXPECT_FALSE(profile.Save(false, {1, 2}));
    store.FailWritesAfter(0);
    EXPECT_FALSE(profile.Save(false, {1, 2}));
}

// A null section means the dialog's own section ("TTTRCorrelation"). The range is inclusive at
// both ends: 40 passes 1..40 but falls back to the default 8 for 1..39, as does a missing key.
TEST(DialogPosition, IntegerAccessorRangeAndSection) {
    MemoryProfileStore store;
    DialogProfile profile(store, "TTTRCorrelation");
    EXPECT_TRUE(profile.WriteProfileInt(nullptr, "Lags", 40));
    EXPECT_EQ(40, store.GetProfileInt("TTTRCorrelation", "Lags", 0));
    EXPECT_EQ(40, profile.GetProfileIntRange(nullptr, "Lags", 1, 40, 8));
    EXPECT_EQ(8, profile.GetProfileIntRange(nullptr, "Lags", 1, 39, 8));
    EXPECT_EQ(8, profile.GetProfileIntRange(nullptr, "Missing", 1, 40, 8));
    // Another named section is used as given (the shared time-tagged keys).
    store.WriteProfileInt("TTTRMode", "Acqtime", -3);
    EXPECT_EQ(-3, profile.GetProfileIntRange("TTTRMode", "Acqtime", -5, 0, 1));
    EXPECT_TRUE(profile.WriteProfileInt("TTTRMode", "Acqtime", 9));
    EXPECT_EQ(9, store.GetProfileInt("TTTRMode", "Acqtime", 0));
    // A write to a named section must not leak into the dialog's own section.
    EXPECT_FALSE(store.Contains("TTTRCorrelation", "Acqtime"));
}

// Floats are stored as their 32-bit pattern in an integer key. A stored value is returned only if
// it is finite and within min..max inclusive (-1.0 itself passes); NaN, infinity, 150 and a
// missing key all give the default 5.0.
TEST(DialogPosition, FloatAccessorPatternsAndFallbacks) {
    MemoryProfileStore store;
    DialogProfile profile(store, "ControlPanel");
    struct Case {
        const char* name;
        bool stored;
        int pattern;
        float expected;
    } cases[] = {
        {"missing", false, 0, 5.0f},
        {"150.0 beyond max", true, FloatPattern(150.0f), 5.0f},
        {"20.0 inside", true, FloatPattern(20.0f), 20.0f},
        {"min itself", true, FloatPattern(-1.0f), -1.0f},
        {"NaN", true, FloatPattern(std::numeric_limits<float>::quiet_NaN()), 5.0f},
        {"infinity", true, FloatPattern(std::numeric_limits<float>::infinity()), 5.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        store.Remove("ControlPanel", "Level");
        if (c.stored) store.WriteProfileInt("ControlPanel", "Level", c.pattern);
        EXPECT_EQ(c.expected, profile.GetProfileFloatRange(nullptr, "Level", -1.0f, 100.0f, 5.0f));
    }
    EXPECT_TRUE(profile.WriteProfileFloat(nullptr, "Level", 5.0f));
    // 1084227584 is 0x40A00000, the IEEE-754 single-precision pattern of 5.0; -1082130432 is
    // 0xBF800000 read as signed, the pattern of -1.0.
    EXPECT_EQ(1084227584, store.GetProfileInt("ControlPanel", "Level", 0));
    EXPECT_TRUE(profile.WriteProfileFloat(nullptr, "Level", -1.0f));
    EXPECT_EQ(-1082130432, store.GetProfileInt("ControlPanel", "Level", 0));
}

}  // namespace
