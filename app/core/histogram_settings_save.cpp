// CHistogram::SaveSettings: the live settings and ProfileSettings into the profile.
// The first write that fails ends the save; the keys after it keep their old values.
#include <cstdint>
#include <string>

#include "histogram.h"
#include "profile_read.h"
#include "profile_store.h"
#include "settings_rules.h"

namespace {

// Writes until the first failure, then writes nothing more.
class ProfileWriter {
  public:
    explicit ProfileWriter(ProfileStore& store) : m_store(store) {}
    void Int(const char* section, const char* key, int value) {
        if (m_ok) m_ok = m_store.WriteProfileInt(section, key, value);
    }
    void Int(const char* section, const std::string& key, int value) {
        Int(section, key.c_str(), value);
    }
    void Unsigned(const char* section, const char* key, uint32_t value) {
        Int(section, key, static_cast<int>(value));
    }
    void Text(const char* section, const char* key, const std::string& value) {
        if (m_ok) m_ok = m_store.WriteProfileString(section, key, value.c_str());
    }
    bool ok() const { return m_ok; }

  private:
    ProfileStore& m_store;
    bool m_ok = true;
};

std::string FolderOf(const std::string& path) {
    const std::size_t slash = path.find_last_of('\\');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

void SaveDisplay(ProfileWriter& w, CHistogram& m, SettingsEnvironment& environment) {
    ProfileSettings& p = m.m_profile;
    const char* d = "Display";
    w.Int(d, "DispRate", p.dispRate);
    w.Int(d, "Grid", p.grid);
    p.drawMode = m.m_drawMode;
    w.Int(d, "DrawMode", m.m_drawMode);
    WindowRect r;
    // Without an active window the stored placement stays as it is.
    if (environment.ActiveWindowRect(r)) {
        p.windowLeft = r.left;
        p.windowWidth = r.right - r.left;
        p.windowTop = r.top;
        p.windowHeight = r.bottom - r.top;
        w.Int(d, "WindowX1", p.windowLeft);
        w.Int(d, "WindowX2", p.windowWidth);
        w.Int(d, "WindowY1", p.windowTop);
        w.Int(d, "WindowY2", p.windowHeight);
    }
    w.Int(d, "CPanOpen", p.cPanOpen);
    w.Int(d, "AxisPanOpen", p.axisPanOpen);
}

void SaveFolders(ProfileWriter& w, CHistogram& m) {
    ProfileSettings& p = m.m_profile;
    const char* f = "FileLoadSave";
    const std::string path =
        m.m_pDocument != nullptr ? m.m_pDocument->GetPathName() : std::string();
    if (!path.empty()) {
        p.lastPath = FolderOf(path);
        if (p.lastPath.size() > kMaxProfileFolderLength) p.lastPath.resize(kMaxProfileFolderLength);
        w.Text(f, "LastPath", p.lastPath);
    }
    w.Int(f, "PromptOverwrite", p.promptOverwrite);
    w.Text(f, "LastPathContMode", p.lastPathContMode);
    w.Text(f, "LastPathTTTRMode", p.lastPathTTTRMode);
}

void SaveAxes(ProfileWriter& w, CHistogram& m) {
    ProfileSettings& p = m.m_profile;
    const char* a = "AxisPanel";
    p.tAxisMin = m.m_timeAxisFrom;
    p.tAxisMax = m.m_timeAxisTo;
    p.cAxisMin = m.m_countAxisFrom;
    p.cAxisMax = m.m_countAxisTo;
    p.cAxisLinLog = m.m_countAxisLog;
    w.Unsigned(a, "TAxisMin", p.tAxisMin);
    w.Unsigned(a, "TAxisMax", p.tAxisMax);
    w.Unsigned(a, "CAxisMin", p.cAxisMin);
    w.Unsigned(a, "CAxisMax", p.cAxisMax);
    w.Int(a, "CAxisLinLog", p.cAxisLinLog);
}

void SaveControlPanel(ProfileWriter& w, CHistogram& m) {
    ProfileSettings& p = m.m_profile;
    const char* c = "ControlPanel";
    const InputChannelSettings& sync = m.m_hw.sync.input;
    p.syncDivider = m.m_hw.sync.divider;
    p.syncTrigMode = sync.trigMode;
    p.syncTrigEdge = sync.trigEdge;
    p.syncTrigLevel = sync.trigLevel;
    p.syncCFDZeroCross = sync.cfdZeroCross;
    p.syncCFDLevel = sync.cfdLevel;
    p.syncChanOffs = sync.offset;
    p.syncChanTDead = sync.deadTime;
    w.Int(c, "SyncDivider", p.syncDivider);
    w.Int(c, "SyncTrigMode", p.syncTrigMode);
    w.Int(c, "SyncTrigEdge", p.syncTrigEdge);
    w.Int(c, "SyncTrigLevel", p.syncTrigLevel);
    w.Int(c, "SyncCFDZeroCross", p.syncCFDZeroCross);
    w.Int(c, "SyncCFDLevel", p.syncCFDLevel);
    w.Int(c, "SyncChanOffs", p.syncChanOffs);
    w.Int(c, "SyncChanTDead", p.syncChanTDead);
    for (int i = 0; i < kModelInputChannels; ++i) {
        const InputChannelSettings& in = m.m_inputs[i];
        p.inpTrigMode[i] = in.trigMode;
        p.inpTrigEdge[i] = in.trigEdge;
        p.inpTrigLevel[i] = in.trigLevel;
        p.inpCFDZeroCross[i] = in.cfdZeroCross;
        p.inpCFDLevel[i] = in.cfdLevel;
        p.inpChanOffs[i] = in.offset;
        p.inpChanTDead[i] = in.deadTime;
        w.Int(c, ChannelKey("InpTrigMode", i), in.trigMode);
        w.Int(c, ChannelKey("InpTrigEdge", i), in.trigEdge);
        w.Int(c, ChannelKey("InpTrigLevel", i), in.trigLevel);
        w.Int(c, ChannelKey("InpCFDZeroCross", i), in.cfdZeroCross);
        w.Int(c, ChannelKey("InpCFDLevel", i), in.cfdLevel);
        w.Int(c, ChannelKey("InpChanOffs", i), in.offset);
        w.Int(c, ChannelKey("InpChanTDead", i), in.deadTime);
    }
    p.acqResol = m.m_binning;
    p.acqBlock = m.m_curBlock;
    p.acqOffset = m.m_offset;
    p.acqMode = m.m_subMode;
    p.acqTacq = m.m_acqTime;
    p.acqStopAt = m.m_stopCount;
    p.acqRestart = m.m_restart;
    p.acqStopOFlow = m.m_stopOnOverflow;
    w.Int(c, "AcqResol", p.acqResol);
    w.Int(c, "AcqBlock", p.acqBlock);
    w.Int(c, "AcqOffset", p.acqOffset);
    w.Int(c, "AcqMode", p.acqMode);
    w.Int(c, "AcqTacq", p.acqTacq);
    w.Unsigned(c, "AcqStopAt", p.acqStopAt);
    w.Int(c, "AcqRestart", p.acqRestart);
    w.Int(c, "AcqStopOFlow", p.acqStopOFlow);
    w.Int(c, "RefClockSource", p.refClockSource);
    p.trigOutP = m.m_hw.triggerOutputPeriod;
    p.inputHysteresis = m.m_hw.inputHysteresis;
    w.Int(c, "TrigOutP", p.trigOutP);
    w.Int(c, "InputHysteresis", p.inputHysteresis);
}

void SaveContMode(ProfileWriter& w, CHistogram& m) {
    ProfileSettings& p = m.m_profile;
    const char* cm = "ContMode";
    if (p.mm1Tacq >= 0) w.Int(cm, "MM1Tacq", p.mm1Tacq);
    if (p.noOfBlocks >= 0) w.Int(cm, "NoOfBlocks", p.noOfBlocks);
    w.Int(cm, "ClockSource", p.clockSource);
}

void SaveTimeTagged(ProfileWriter& w, CHistogram& m) {
    ProfileSettings& p = m.m_profile;
    const char* t = "TTTRMode";
    if (p.tttrTacq > 0) w.Int(t, "TTTRTacq", p.tttrTacq);
    if (p.tttrMeasMode >= 0) w.Int(t, "TTTRMeasMode", p.tttrMeasMode);
    if (p.tttrSubMode >= 0) w.Int(t, "TTTRSubMode", p.tttrSubMode);
    for (int i = 0; i < kMarkers; ++i) {
        const std::string key = "TTTRMarker" + std::to_string(i + 1) + "Edge";
        if (p.tttrMarkerEdge[i] >= 0) w.Int(t, key, p.tttrMarkerEdge[i]);
    }
    for (int i = 0; i < kMarkers; ++i) {
        const std::string key = "TTTRMarker" + std::to_string(i + 1) + "Enable";
        if (p.tttrMarkerEnable[i] >= 0) w.Int(t, key, p.tttrMarkerEnable[i]);
    }
    if (p.tttrMarkerHoldoff >= 0) w.Int(t, "TTTRMarkerHoldoff", p.tttrMarkerHoldoff);
}

void SaveSequencer(ProfileWriter& w, CHistogram& m) {
    ProfileSettings& p = m.m_profile;
    const char* q = "SeqMode";
    const SeqSettings& seq = p.seq;
    w.Int(q, "SeqNCycles", seq.nCycles);
    w.Int(q, "SeqPause", seq.pause);
    w.Text(q, "SeqPath", seq.executablePath);
    w.Int(q, "SeqRunExe", seq.runExecutable & 1);
    w.Int(q, "SeqHideWnd", seq.hideWindow & 1);
    w.Int(q, "SeqP2Value", seq.p2Value);
    w.Text(q, "SeqP2Name", seq.p2Name);
    w.Text(q, "SeqP2Unit", seq.p2Unit);
    w.Text(q, "SeqP3Name", seq.p3Name);
    w.Text(q, "SeqP3Unit", seq.p3Unit);
}

void SaveFilter(ProfileWriter& w, CHistogram& m) {
    ProfileSettings& p = m.m_profile;
    const char* x = "TTTRFiltered";
    w.Unsigned(x, "IniStrTTTRFiltUseMask0", static_cast<uint32_t>(p.filtUseMask));
    w.Unsigned(x, "IniStrTTTRFiltUseMask1", static_cast<uint32_t>(p.filtUseMask >> 32));
    w.Unsigned(x, "IniStrTTTRFiltPassMask0", static_cast<uint32_t>(p.filtPassMask));
    w.Unsigned(x, "IniStrTTTRFiltPassMask1", static_cast<uint32_t>(p.filtPassMask >> 32));
    w.Int(x, "IniStrTTTRFiltUseSync", p.filtUseSync);
    w.Int(x, "IniStrTTTRFiltPassSync", p.filtPassSync);
    w.Int(x, "IniStrTTTRFiltInvertedLogic", p.filtInvertedLogic);
    w.Int(x, "IniStrTTTRFiltEnableFilter", p.filtEnableFilter);
    w.Int(x, "IniStrTTTRFiltTimeRange", p.filtTimeRange);
    w.Int(x, "IniStrTTTRFiltMatchCount", p.filtMatchCount);
}

void SaveTraceMap(ProfileWriter& w, CHistogram& m) {
    ProfileSettings& p = m.m_profile;
    const char* m2 = "TraceMap";
    p.curveShow = BuildCurveShow(m.m_traceMap);
    w.Int(m2, "CurveShow", p.curveShow);
    for (int i = 0; i < 8; ++i) {
        w.Int(m2, "Curve" + std::to_string(i) + "MapTo", m.m_traceMap[i].block);
    }
}

void SaveWarnings(ProfileWriter& w, CHistogram& m) {
    ProfileSettings& p = m.m_profile;
    w.Unsigned("Warnings", "WarningsMask", p.warningsMask);
}

}  // namespace

int CHistogram::SaveSettings() {
    ProfileWriter w(*m_services.profile);
    SaveDisplay(w, *this, *m_services.environment);
    SaveFolders(w, *this);
    SaveAxes(w, *this);
    SaveControlPanel(w, *this);
    SaveContMode(w, *this);
    SaveTimeTagged(w, *this);
    SaveSequencer(w, *this);
    SaveFilter(w, *this);
    SaveTraceMap(w, *this);
    SaveWarnings(w, *this);
    return w.ok() ? 1 : 0;
}
