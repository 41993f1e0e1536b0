#pragma once
// Rules that loading and saving the settings apply beyond the per-key ranges.

#include <string>

#include "model_records.h"
#include "process_globals.h"
#include "profile_settings.h"
#include "settings_environment.h"

// The folder rule: the text in lower case becomes the working directory when that
// folder exists and is returned; otherwise the user's Documents folder (or "").
std::string GetDefaultDataFolder(const std::string& folder, SettingsEnvironment& environment);

// Brings values that the profile's ranges allow but that the program cannot use into
// a working range: every axis gets a span (maximum above minimum, so a logarithmic
// count axis never has a maximum of 0), the time-axis bounds fit the model's int
// fields, and a main window of zero width or height falls back to the system's
// placement. The one place where loaded settings are mended.
void BringSettingsIntoWorkingRange(ProfileSettings& settings, WindowPlacement& placement);

// CurveShow: bit i for display trace i (0..6) shown, bit 7 when any of 7..15 is.
int BuildCurveShow(const TraceMapEntry (&traceMap)[kDisplayTraces]);
