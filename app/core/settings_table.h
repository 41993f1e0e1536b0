#pragma once
// The one table of the persistent settings: every profile value with its section,
// key, field of ProfileSettings, default, accepted range and replacement, and where
// its live copy in the model is. Loading, saving, the defaults and the copies between
// the profile and the model all run over it; the settings dialogs use the same fields.
//
// Loading: a missing key gives its default, a stored value outside the accepted range
// gives the replacement. Rules that involve several keys (the axes, the main window)
// are applied after the table by BringSettingsIntoWorkingRange (settings_rules.h).
// Saving writes the rows in table order and stops at the first failing write.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "profile_settings.h"
#include "profile_store.h"
#include "settings_environment.h"

class CHistogram;

// How a stored number is compared with its range.
enum class SettingType {
    Int,       // signed
    Unsigned,  // the stored 32-bit pattern, unsigned
    Text,
};

// Ranges that are not constants.
enum class SettingRange {
    Fixed,         // lo..hi
    SyncDivider,   // 1, 2, 4 or 8
    ScreenLeft,    // 0 .. screen width - 11
    ScreenWidth,   // 0 .. screen width; replacement: the screen width
    ScreenTop,     // 0 .. screen height - 11
    ScreenHeight,  // 0 .. screen height; replacement: the screen height
};

// Texts after reading (cut to maxLength in every case).
enum class TextRule {
    Plain,
    Folder,  // lower case, an existing folder or the Documents folder
    LowerCase,
};

// When a row is written.
enum class SaveRule {
    Always,
    IfNotNegative,
    IfPositive,
    LowBit,          // only bit 0 of the value
    IfActiveWindow,  // the main window's placement, when there is an active window
    IfDocumentPath,  // the data folder, when the document has a path
};

// Which way the live copy in the model goes: taken from the profile at the first
// reset (Load), given back to the profile before saving (Save), or both.
enum class LiveCopy {
    None,
    Load,
    Save,
    Both,
};

struct PersistentSetting {
    const char* section = "";
    std::string key;
    SettingType type = SettingType::Int;
    int64_t defaultValue = 0;  // numbers; as signed or unsigned as the type says
    int64_t lo = 0;
    int64_t hi = 0;
    int64_t replacement = 0;
    SettingRange range = SettingRange::Fixed;
    std::size_t maxLength = 0;  // texts
    TextRule textRule = TextRule::Plain;
    SaveRule saveRule = SaveRule::Always;
    bool loaded = true;  // false: only written (the trace map)
    // The field: numbers through get/set, texts through text.
    std::function<int64_t(const ProfileSettings&)> get;
    std::function<void(ProfileSettings&, int64_t)> set;
    std::function<std::string&(ProfileSettings&)> text;
    // Where the value lives in the model (numbers only), and which way it is copied.
    LiveCopy live = LiveCopy::None;
    std::function<int64_t(const CHistogram&)> liveGet;
    std::function<void(CHistogram&, int64_t)> liveSet;
};

// Every persistent setting, in the order of saving.
const std::vector<PersistentSetting>& PersistentSettings();

// Every field at its default (texts empty).
ProfileSettings DefaultProfileSettings();

// Reads every loaded row into settings (before the rules of several keys).
void LoadProfileSettings(ProfileStore& store, SettingsEnvironment& environment,
                         const ScreenSize& screen, ProfileSettings& settings);

// A channel's settings by slot, as the control panel's rows and the instrument's
// channel numbers count them: 0 the sync input, k input channel k - 1; null outside.
constexpr int kChannelSlots = 1 + kModelInputChannels;
const InputChannelSettings* ProfileChannel(const ProfileSettings& settings, int slot);
InputChannelSettings* ProfileChannel(ProfileSettings& settings, int slot);
const InputChannelSettings* ModelChannel(const CHistogram& model, int slot);
InputChannelSettings* ModelChannel(CHistogram& model, int slot);

// The rows' live copies: the profile copy into the model, and the model's values
// back into the profile copy.
void CopyProfileIntoModel(const ProfileSettings& settings, CHistogram& model);
void CopyModelIntoProfile(const CHistogram& model, ProfileSettings& settings);

struct SaveConditions {
    bool activeWindow = false;
    bool documentPath = false;
};
// Writes every row; false at the first failing write (the rows after it are not written).
bool SaveProfileSettings(ProfileStore& store, const ProfileSettings& settings,
                         const SaveConditions& conditions);
