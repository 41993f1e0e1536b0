// The settings table itself: one row per key, the defaults a missing key gives, and
// every row's accepted values surviving a save and a load.
#include "settings_table.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "fake_environment.h"
#include "memory_profile_store.h"

namespace {

// Builds "section\key", the form the write log uses, for failure messages and the duplicate check.
std::string Name(const PersistentSetting& row) {
    return std::string(row.section) + "\\" + row.key;
}

// A repeated section and key fails here, naming the second row. Text rows need a text accessor and
// a positive maximum length, other rows need a get and set pair, and rows with a live copy need
// both live accessors.
TEST(SettingsTable, EachKeyHasOneRow) {
    std::set<std::string> seen;
    for (const PersistentSetting& row : PersistentSettings()) {
        EXPECT_TRUE(seen.insert(Name(row)).second) << Name(row);
        if (row.type == SettingType::Text) {
            EXPECT_TRUE(row.text) << Name(row);
            EXPECT_GT(row.maxLength, 0u) << Name(row);
        } else {
            EXPECT_TRUE(row.get && row.set) << Name(row);
        }
        if (row.live != LiveCopy::None) {
            EXPECT_TRUE(row.liveGet && row.liveSet) << Name(row);
        }
    }
}

// Linear search that returns the first matching row, or null when no row matches.
const PersistentSetting* FindRow(const std::string& section, const std::string& key) {
    for (const PersistentSetting& row : PersistentSettings()) {
        if (section == row.section && key == row.key) return &row;
    }
    return nullptr;
}

// The control panel checks and steps a channel's fields within the ranges that the
// profile loads them in, and every channel key has its live copy both ways.
TEST(SettingsTable, ChannelKeysLoadWithinThePanelRanges) {
    // The ranges the panel uses are listed in the same order as the named constants below, because
    // the two arrays are paired by index.
    const struct {
        const char* name;
        IntRange range;
    } kFields[] = {
        {"TrigMode", {0, 1}},        {"TrigEdge", {0, 1}},     {"TrigLevel", {-1500, 1500}},
        {"CFDZeroCross", {-100, 0}}, {"CFDLevel", {-1500, 0}}, {"ChanOffs", {-99999, 99999}},
        {"ChanTDead", {0, 160}},
    };
    const IntRange named[] = {kTrigModeRange,     kTrigEdgeRange, kTrigLevelRange,
                              kCfdZeroCrossRange, kCfdLevelRange, kChannelOffsetRange,
                              kDeadTimeRange};
    for (std::size_t f = 0; f < sizeof kFields / sizeof kFields[0]; ++f) {
        EXPECT_EQ(named[f].lo, kFields[f].range.lo) << kFields[f].name;
        EXPECT_EQ(named[f].hi, kFields[f].range.hi) << kFields[f].name;
        const std::string name = kFields[f].name;
        // Each field has three keys; for example TrigLevel gives SyncTrigLevel, InpTrigLevel0 and
        // InpTrigLevel1, all with the range -1500..1500.
        for (const std::string& key : {"Sync" + name, "Inp" + name + "0", "Inp" + name + "1"}) {
            const PersistentSetting* row = FindRow("ControlPanel", key);
            ASSERT_NE(row, nullptr) << key;
            EXPECT_EQ(row->lo, kFields[f].range.lo) << key;
            EXPECT_EQ(row->hi, kFields[f].range.hi) << key;
            EXPECT_EQ(row->live, LiveCopy::Both) << key;
        }
    }
}

TEST(SettingsTable, AnEmptyProfileLoadsTheDefaults) {
    MemoryProfileStore store;
    FakeEnvironment environment;
    ProfileSettings loaded = DefaultProfileSettings();
    // Different from every default, so a row that is not read shows.
    for (const PersistentSetting& row : PersistentSettings()) {
        // Each non-text row gets its default plus 3, so a row that the load leaves alone keeps a
        // value unequal to its default.
        if (row.type != SettingType::Text) row.set(loaded, row.defaultValue + 3);
    }
    // The store is empty, so every key the load reads falls back to its default.
    LoadProfileSettings(store, environment, environment.screen, loaded);
    const ProfileSettings defaults = DefaultProfileSettings();
    for (const PersistentSetting& row : PersistentSettings()) {
        // Rows marked as not loaded are skipped, since the load is not expected to set them.
        if (row.type == SettingType::Text || !row.loaded) continue;
        EXPECT_EQ(row.get(loaded), row.get(defaults)) << Name(row);
    }
}

// For every row, the lowest and highest accepted value (and a text) is written and
// read back unchanged; a value outside the range reads as the replacement.
TEST(SettingsTable, AcceptedValuesRoundTripAndOthersAreReplaced) {
    FakeEnvironment environment;
    environment.existingFolders.insert("c:\\data");
    const ScreenSize screen = environment.screen;
    for (const PersistentSetting& row : PersistentSettings()) {
        // Only loaded rows with a fixed range are checked here.
        if (!row.loaded || row.range != SettingRange::Fixed) continue;
        SCOPED_TRACE(Name(row));
        if (row.type == SettingType::Text) {
            MemoryProfileStore store;
            ProfileSettings saved = DefaultProfileSettings();
            row.text(saved) = "c:\\data";
            ASSERT_TRUE(SaveProfileSettings(store, saved, {true, true}));
            ProfileSettings loaded = DefaultProfileSettings();
            LoadProfileSettings(store, environment, screen, loaded);
            EXPECT_EQ(row.text(loaded), "c:\\data");
            continue;
        }
        // Both ends of the range must survive a save and a load.
        for (int64_t value : {row.lo, row.hi}) {
            if (row.saveRule == SaveRule::IfPositive && value <= 0) continue;  // not written
            MemoryProfileStore store;
            ProfileSettings saved = DefaultProfileSettings();
            row.set(saved, value);
            ASSERT_TRUE(SaveProfileSettings(store, saved, {true, true}));
            ProfileSettings loaded = DefaultProfileSettings();
            LoadProfileSettings(store, environment, screen, loaded);
            EXPECT_EQ(row.get(loaded), row.get(saved)) << value;
        }
        // A row spanning all 32 unsigned bits has no value above its range, and a row that is not
        // always saved would not be written back, so both skip the replacement check.
        const bool fullRange =
            row.type == SettingType::Unsigned && row.lo == 0 && row.hi == 0xFFFFFFFF;
        if (fullRange || row.saveRule != SaveRule::Always) continue;
        MemoryProfileStore store;
        // The value hi + 1 goes through uint32 to the int the store holds; for example, a
        // dead-time row with hi 160 gets 161.
        store.WriteProfileInt(row.section, row.key.c_str(),
                              static_cast<int>(static_cast<uint32_t>(row.hi + 1)));
        ProfileSettings loaded = DefaultProfileSettings();
        LoadProfileSettings(store, environment, screen, loaded);
        ProfileSettings replaced = DefaultProfileSettings();
        // The replacement goes through the row's own setter, so both sides are converted alike
        // before they are compared.
        row.set(replaced, row.replacement);
        EXPECT_EQ(row.get(loaded), row.get(replaced)) << "above the range";
    }
}

}  // namespace
