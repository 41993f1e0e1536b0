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

void CopyChannel(const InputChannelSettings& in, int& trigMode, int& trigEdge, int& trigLevel,
                 int& cfdZeroCross, int& cfdLevel, int& offset, int& deadTime) {
    trigMode = in.trigMode;
    trigEdge = in.trigEdge;
    trigLevel = in.trigLevel;
    cfdZeroCross = in.cfdZeroCross;
    cfdLevel = in.cfdLevel;
    offset = in.offset;
    deadTime = in.deadTime;
}

// The live settings of the model into its profile copy: the reverse of
// CHistogram::CopyProfileIntoLiveSettings, plus the window and the data folder.
SaveConditions CopyLiveSettingsIntoProfile(CHistogram& m, SettingsEnvironment& environment) {
    ProfileSettings& p = m.m_profile;
    SaveConditions conditions;
    p.drawMode = m.m_drawMode;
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

    p.tAxisMin = m.m_timeAxisFrom;
    p.tAxisMax = m.m_timeAxisTo;
    p.cAxisMin = m.m_countAxisFrom;
    p.cAxisMax = m.m_countAxisTo;
    p.cAxisLinLog = m.m_countAxisLog;

    p.syncDivider = m.m_hw.sync.divider;
    CopyChannel(m.m_hw.sync.input, p.syncTrigMode, p.syncTrigEdge, p.syncTrigLevel,
                p.syncCFDZeroCross, p.syncCFDLevel, p.syncChanOffs, p.syncChanTDead);
    for (int i = 0; i < kModelInputChannels; ++i) {
        CopyChannel(m.m_inputs[i], p.inpTrigMode[i], p.inpTrigEdge[i], p.inpTrigLevel[i],
                    p.inpCFDZeroCross[i], p.inpCFDLevel[i], p.inpChanOffs[i], p.inpChanTDead[i]);
    }
    p.acqResol = m.m_binning;
    p.acqBlock = m.m_curBlock;
    p.acqOffset = m.m_offset;
    p.acqMode = m.m_subMode;
    p.acqTacq = m.m_acqTime;
    p.acqStopAt = m.m_stopCount;
    p.acqRestart = m.m_restart;
    p.acqStopOFlow = m.m_stopOnOverflow;
    p.trigOutP = m.m_hw.triggerOutputPeriod;
    p.inputHysteresis = m.m_hw.inputHysteresis;

    p.curveShow = BuildCurveShow(m.m_traceMap);
    for (int i = 0; i < kSavedTraceMapEntries; ++i) p.curveMapTo[i] = m.m_traceMap[i].block;
    return conditions;
}

}  // namespace

int CHistogram::SaveSettings() {
    const SaveConditions conditions = CopyLiveSettingsIntoProfile(*this, *m_services.environment);
    return SaveProfileSettings(*m_services.profile, m_profile, conditions) ? 1 : 0;
}
