// CHistogram::SaveSettings: the live settings into ProfileSettings, then every row of
// the settings table into the profile (settings_table.h).
#include <cstdint>
#include <string>

#include "histogram.h"
#include "settings_rules.h"
#include "settings_table.h"

namespace {

std::string FolderOf(const std::string& path) {
    const std::size_t slash = path.find_last_of('\\');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

// The live settings of the model into its profile copy (the rows that save their live
// copy), plus the window, the data folder and the trace map.
SaveConditions CopyLiveSettingsIntoProfile(CHistogram& m, SettingsEnvironment& environment) {
    ProfileSettings& p = m.m_profile;
    SaveConditions conditions;
    WindowRect r;
    // Without an active window the stored placement stays as it is.
    conditions.activeWindow = environment.ActiveWindowRect(r);
    if (conditions.activeWindow) {
        p.windowLeft = r.left;
        p.windowWidth = r.right - r.left;
        p.windowTop = r.top;
        p.windowHeight = r.bottom - r.top;
    }
    const std::string path =
        m.m_pDocument != nullptr ? m.m_pDocument->GetPathName() : std::string();
    conditions.documentPath = !path.empty();
    if (conditions.documentPath) {
        p.lastPath = FolderOf(path);
        if (p.lastPath.size() > kMaxProfileFolderLength) p.lastPath.resize(kMaxProfileFolderLength);
    }

    CopyModelIntoProfile(m, p);

    p.curveShow = BuildCurveShow(m.m_display.traceMap);
    for (int i = 0; i < kSavedTraceMapEntries; ++i) p.curveMapTo[i] = m.m_display.traceMap[i].block;
    return conditions;
}

}  // namespace

int CHistogram::SaveSettings() {
    const SaveConditions conditions = CopyLiveSettingsIntoProfile(*this, *m_services.environment);
    return SaveProfileSettings(*m_services.profile, m_profile, conditions) ? 1 : 0;
}
