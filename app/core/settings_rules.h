#pragma once
// Rules that loading and saving the settings apply beyond the per-key ranges.

#include <cstdint>
#include <string>

#include "model_records.h"
#include "process_globals.h"
#include "profile_settings.h"
#include "settings_environment.h"

// The folder rule: the text in lower case becomes the working directory when that
// folder exists and is returned; otherwise the user's Documents folder (or "").
std::string GetDefaultDataFolder(const std::string& folder, SettingsEnvironment& environment);

// The time axis reaches up to 2,200,000,000 ns.
constexpr uint32_t kTimeAxisMaximum = 2200000000u;

// The profile's rules between keys of the axis panel, applied after loading: a time
// maximum below the minimum becomes minimum + 1, then one above 2,200,000,000 becomes
// 2,200,000,000 with the minimum 2,199,999,999; a count maximum must lie above the
// minimum (logarithmic axis) or not below it (linear axis), else 4,294,967,295.
void ApplyAxisRules(ProfileSettings& settings);

// Brings values that the profile's ranges allow but that the program cannot use into
// a working range: the time axis and a logarithmic count axis get a span (maximum
// above minimum, so a logarithmic axis never has a maximum of 0), and a main window
// of zero width or height falls back to the system's placement. The one place where
// loaded settings are mended.
void BringSettingsIntoWorkingRange(ProfileSettings& settings, WindowPlacement& placement);

// CurveShow: bit i for display trace i (0..6) shown, bit 7 when any of 7..15 is.
int BuildCurveShow(const TraceMapEntry (&traceMap)[kDisplayTraces]);
