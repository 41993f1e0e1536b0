#include "settings_rules.h"

#include <cstdint>
#include <limits>

std::string GetDefaultDataFolder(const std::string& folder, SettingsEnvironment& environment) {
    std::string lower = environment.LowerCase(folder);
    if (lower.size() > kMaxProfileFolderLength) lower.resize(kMaxProfileFolderLength);
    if (!lower.empty() && environment.SetWorkingDirectory(lower)) return lower;
    std::string documents = environment.DocumentsFolder();
    if (documents.size() > kMaxProfileFolderLength) documents.resize(kMaxProfileFolderLength);
    return documents;
}

namespace {

constexpr uint32_t kCountAxisLimit = std::numeric_limits<uint32_t>::max();

// Equal time bounds are stored by the profile's rules; the axis gets a span of 1 ns.
void MendTimeAxis(ProfileSettings& s) {
    if (s.tAxisMax > s.tAxisMin) return;
    if (s.tAxisMin >= kTimeAxisMaximum) {
        s.tAxisMin = kTimeAxisMaximum - 1;
        s.tAxisMax = kTimeAxisMaximum;
    } else {
        s.tAxisMax = s.tAxisMin + 1;
    }
}

// A logarithmic axis needs maximum above minimum; the profile's rule gives 4,294,967,295
// for a maximum that is not, which a minimum of 4,294,967,295 still equals. A linear
// axis keeps equal bounds (0 and 0 included) as stored: its drawing copes with a zero
// span, and the user's range stays what it was.
void MendCountAxis(ProfileSettings& s) {
    if (!s.cAxisLinLog) return;
    if (s.cAxisMin == kCountAxisLimit) s.cAxisMin = kCountAxisLimit - 1;
    if (s.cAxisMax <= s.cAxisMin) s.cAxisMax = kCountAxisLimit;
}

void MendWindow(WindowPlacement& p) {
    const bool systemPlaced = p.left == 0 && p.top == 0 && p.width == 0 && p.height == 0;
    if (!systemPlaced && (p.width <= 0 || p.height <= 0)) p = WindowPlacement{};
}

}  // namespace

void ApplyAxisRules(ProfileSettings& s) {
    if (s.tAxisMax < s.tAxisMin) s.tAxisMax = s.tAxisMin + 1;
    if (s.tAxisMax > kTimeAxisMaximum) {
        s.tAxisMax = kTimeAxisMaximum;
        s.tAxisMin = kTimeAxisMaximum - 1;
    }
    const bool accepted = s.cAxisLinLog ? s.cAxisMax > s.cAxisMin : s.cAxisMax >= s.cAxisMin;
    if (!accepted) s.cAxisMax = kCountAxisLimit;
}

void BringSettingsIntoWorkingRange(ProfileSettings& settings, WindowPlacement& placement) {
    MendTimeAxis(settings);
    MendCountAxis(settings);
    MendWindow(placement);
}

int BuildCurveShow(const TraceMapEntry (&traceMap)[kDisplayTraces]) {
    int show = 0;
    for (int i = 0; i < kDisplayTraces; ++i) {
        if (!traceMap[i].shown) continue;
        show |= (i < 7) ? (1 << i) : (1 << 7);
    }
    return show;
}
