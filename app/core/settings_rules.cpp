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

// The model keeps the time axis in int fields (ns).
constexpr uint32_t kTimeAxisLimit = static_cast<uint32_t>(std::numeric_limits<int>::max());
constexpr uint32_t kCountAxisLimit = std::numeric_limits<uint32_t>::max();

void MendTimeAxis(ProfileSettings& s) {
    if (s.tAxisMin > kTimeAxisLimit - 1) s.tAxisMin = kTimeAxisLimit - 1;
    if (s.tAxisMax <= s.tAxisMin) s.tAxisMax = s.tAxisMin + 1;
    if (s.tAxisMax > kTimeAxisLimit) s.tAxisMax = kTimeAxisLimit;
}

void MendCountAxis(ProfileSettings& s) {
    // A linear axis may be stored with maximum == minimum (also 0 and 0); switched
    // to logarithmic, or drawn linearly, that axis has no span.
    if (s.cAxisMin == kCountAxisLimit) s.cAxisMin = kCountAxisLimit - 1;
    if (s.cAxisMax <= s.cAxisMin) s.cAxisMax = kCountAxisLimit;
}

void MendWindow(WindowPlacement& p) {
    const bool systemPlaced = p.left == 0 && p.top == 0 && p.width == 0 && p.height == 0;
    if (!systemPlaced && (p.width <= 0 || p.height <= 0)) p = WindowPlacement{};
}

}  // namespace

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
