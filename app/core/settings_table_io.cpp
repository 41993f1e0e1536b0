// Loading, saving and the defaults of the persistent settings, over their table.
#include <cstdint>

#include "profile_read.h"
#include "settings_rules.h"
#include "settings_table.h"

namespace {

// Keeps the low 32 bits of the value and reads them as an int, which is how the store takes
// numbers. An Unsigned row's value 4294967295 is handed over as the pattern of -1, on
// two's-complement targets.
int Pattern(int64_t v) {
    return static_cast<int>(static_cast<uint32_t>(v));
}

// The accepted range of a row, with the bounds that depend on the screen.
struct Bounds {
    int64_t lo, hi, replacement;
};
// SyncDivider falls to the default branch, but ReadNumber handles it before calling this. With a
// 1920-pixel-wide screen, ScreenLeft accepts 0..1909 with replacement 0, and ScreenWidth accepts
// 0..1920 with replacement 1920. The subtraction runs in 64 bits.
Bounds BoundsOf(const PersistentSetting& row, const ScreenSize& screen) {
    switch (row.range) {
        case SettingRange::ScreenLeft:
            return {0, int64_t{screen.width} - 11, 0};
        case SettingRange::ScreenWidth:
            return {0, screen.width, screen.width};
        case SettingRange::ScreenTop:
            return {0, int64_t{screen.height} - 11, 0};
        case SettingRange::ScreenHeight:
            return {0, screen.height, screen.height};
        default:
            return {row.lo, row.hi, row.replacement};
    }
}

int64_t ReadNumber(ProfileStore& store, const PersistentSetting& row, const ScreenSize& screen) {
    const char* key = row.key.c_str();
    // The divider has no lo..hi range, only a set of values. A stored 3, or a default outside the
    // set, gives row.replacement.
    if (row.range == SettingRange::SyncDivider) {
        const int v = store.GetProfileInt(row.section, key, Pattern(row.defaultValue));
        return (v == 1 || v == 2 || v == 4 || v == 8) ? v : row.replacement;
    }
    const Bounds b = BoundsOf(row, screen);
    // Int rows compare as signed int. Unsigned rows pass default, bounds and replacement as 32-bit
    // patterns, so a bound stored as -1 becomes 4294967295 there.
    if (row.type == SettingType::Int) {
        return ReadIntInRange(store, row.section, key, Pattern(row.defaultValue),
                              static_cast<int>(b.lo), static_cast<int>(b.hi),
                              static_cast<int>(b.replacement));
    }
    return ReadUnsignedInRange(store, row.section, key, static_cast<uint32_t>(row.defaultValue),
                               static_cast<uint32_t>(b.lo), static_cast<uint32_t>(b.hi),
                               static_cast<uint32_t>(b.replacement));
}

std::string ReadText(ProfileStore& store, const PersistentSetting& row,
                     SettingsEnvironment& environment) {
    // ReadBoundedText already cuts to maxLength. The LowerCase branch cuts again, so the length
    // rule also holds for what environment.LowerCase returns.
    std::string text = ReadBoundedText(store, row.section, row.key.c_str(), row.maxLength);
    switch (row.textRule) {
        case TextRule::Folder:
            return GetDefaultDataFolder(text, environment);
        case TextRule::LowerCase:
            text = environment.LowerCase(text);
            if (text.size() > row.maxLength) text.resize(row.maxLength);
            return text;
        case TextRule::Plain:
            return text;
    }
    // Reached only for a textRule outside the enumerators. The text then stays as read.
    return text;
}

bool Writes(const PersistentSetting& row, const ProfileSettings& settings,
            const SaveConditions& conditions) {
    // The sign tests look at the 32-bit pattern. An Unsigned value above 2147483647 therefore
    // counts as negative and is skipped by IfNotNegative and IfPositive. LowBit rows always pass
    // here; their masking happens in SaveProfileSettings.
    switch (row.saveRule) {
        case SaveRule::IfNotNegative:
            return Pattern(row.get(settings)) >= 0;
        case SaveRule::IfPositive:
            return Pattern(row.get(settings)) > 0;
        case SaveRule::IfActiveWindow:
            return conditions.activeWindow;
        case SaveRule::IfDocumentPath:
            return conditions.documentPath;
        case SaveRule::Always:
        case SaveRule::LowBit:
            return true;
    }
    return true;
}

}  // namespace

ProfileSettings DefaultProfileSettings() {
    // Rows that are never loaded also receive their default. Fields that no row covers keep what
    // ProfileSettings' own constructor gives them.
    ProfileSettings settings;
    for (const PersistentSetting& row : PersistentSettings()) {
        if (row.type == SettingType::Text) {
            row.text(settings).clear();
        } else {
            row.set(settings, row.defaultValue);
        }
    }
    return settings;
}

void LoadProfileSettings(ProfileStore& store, SettingsEnvironment& environment,
                         const ScreenSize& screen, ProfileSettings& settings) {
    for (const PersistentSetting& row : PersistentSettings()) {
        // A write-only row keeps whatever settings already held, so the caller's record decides
        // its value.
        if (!row.loaded) continue;
        if (row.type == SettingType::Text) {
            row.text(settings) = ReadText(store, row, environment);
        } else {
            row.set(settings, ReadNumber(store, row, screen));
        }
    }
}

bool SaveProfileSettings(ProfileStore& store, const ProfileSettings& settings,
                         const SaveConditions& conditions) {
    ProfileSettings fields = settings;  // the text accessors take a modifiable record
    for (const PersistentSetting& row : PersistentSettings()) {
        // The conditions are tested on settings. The texts come from the copy, which holds the
        // same values.
        if (!Writes(row, settings, conditions)) continue;
        const char* key = row.key.c_str();
        bool written;
        if (row.type == SettingType::Text) {
            written = store.WriteProfileString(row.section, key, row.text(fields).c_str());
        } else {
            int64_t value = row.get(settings);
            // Only bit 0 is written, so a value of 6 is stored as 0 and 7 as 1.
            if (row.saveRule == SaveRule::LowBit) value &= 1;
            written = store.WriteProfileInt(row.section, key, Pattern(value));
        }
        // Rows written before the failure stay in the store, so a failed save can leave the
        // profile partly updated.
        if (!written) return false;
    }
    return true;
}

void CopyProfileIntoModel(const ProfileSettings& settings, CHistogram& model) {
    for (const PersistentSetting& row : PersistentSettings()) {
        // Each Load or Both row must have liveSet and get set, since they are called without a
        // check.
        if (row.live == LiveCopy::Load || row.live == LiveCopy::Both)
            row.liveSet(model, row.get(settings));
    }
}

void CopyModelIntoProfile(const CHistogram& model, ProfileSettings& settings) {
    for (const PersistentSetting& row : PersistentSettings()) {
        // Each Save or Both row must have liveGet and set. Rows marked Load only never flow back
        // into the profile.
        if (row.live == LiveCopy::Save || row.live == LiveCopy::Both)
            row.set(settings, row.liveGet(model));
    }
}
