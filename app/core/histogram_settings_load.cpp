// CHistogram::LoadSettings: every profile value into ProfileSettings and the main
// window placement, each checked against its range.
#include <cstdint>

#include "histogram.h"
#include "process_globals.h"
#include "profile_read.h"
#include "settings_rules.h"

namespace {

constexpr int kNotStoredFlag = static_cast<int>(0x80000001u);  // -2147483647
constexpr uint32_t kAll = 0xFFFFFFFFu;
constexpr uint32_t kTimeAxisTop = kTimeAxisMaximum;

int Flag(ProfileStore& s, const char* section, const char* key, int defaultValue) {
    return static_cast<int>(ReadUnsignedInRange(s, section, key, defaultValue, 0, 1,
                                                static_cast<uint32_t>(defaultValue)));
}

int UnsignedUpTo(ProfileStore& s, const char* section, const char* key, int defaultValue,
                 uint32_t hi) {
    return static_cast<int>(ReadUnsignedInRange(s, section, key, defaultValue, 0, hi,
                                                static_cast<uint32_t>(defaultValue)));
}

void LoadDisplay(ProfileStore& s, ProfileSettings& p, const ScreenSize& screen) {
    const char* d = "Display";
    WindowPlacement& w = MainWindowPlacement;
    w.left = ReadIntInRange(s, d, "WindowX1", 0, 0, screen.width - 11, 0);
    w.top = ReadIntInRange(s, d, "WindowY1", 0, 0, screen.height - 11, 0);
    w.width = ReadIntInRange(s, d, "WindowX2", 0, 0, screen.width, screen.width);
    w.height = ReadIntInRange(s, d, "WindowY2", 0, 0, screen.height, screen.height);
    p.dispRate = ReadIntInRange(s, d, "DispRate", 100, 100, 1000, 100);
    p.drawMode = Flag(s, d, "DrawMode", 1);
    p.grid = Flag(s, d, "Grid", 1);
    p.cPanOpen = ReadIntInRange(s, d, "CPanOpen", 0, 0, INT32_MAX, kNotStoredFlag);
    p.axisPanOpen = ReadIntInRange(s, d, "AxisPanOpen", 0, 0, INT32_MAX, kNotStoredFlag);
}

void LoadFolders(ProfileStore& s, ProfileSettings& p, SettingsEnvironment& env) {
    const char* f = "FileLoadSave";
    p.lastPath =
        GetDefaultDataFolder(ReadBoundedText(s, f, "LastPath", kMaxProfileFolderLength), env);
    p.promptOverwrite = Flag(s, f, "PromptOverwrite", 1);
    p.lastPathContMode = GetDefaultDataFolder(
        ReadBoundedText(s, f, "LastPathContMode", kMaxProfileFolderLength), env);
    p.lastPathTTTRMode = GetDefaultDataFolder(
        ReadBoundedText(s, f, "LastPathTTTRMode", kMaxProfileFolderLength), env);
}

void LoadAxes(ProfileStore& s, ProfileSettings& p) {
    const char* a = "AxisPanel";
    p.tAxisMin = ReadUnsignedInRange(s, a, "TAxisMin", 0, 0, kTimeAxisTop, 0);
    p.tAxisMax = ReadUnsigned(s, a, "TAxisMax", 262);
    if (p.tAxisMax < p.tAxisMin) p.tAxisMax = p.tAxisMin + 1;
    if (p.tAxisMax > kTimeAxisTop) {
        p.tAxisMax = kTimeAxisTop;
        p.tAxisMin = kTimeAxisTop - 1;
    }
    p.cAxisLinLog = Flag(s, a, "CAxisLinLog", 1);
    p.cAxisMin = ReadUnsigned(s, a, "CAxisMin", 0);
    p.cAxisMax = ReadUnsigned(s, a, "CAxisMax", kAll);
    const bool accepted = p.cAxisLinLog ? p.cAxisMax > p.cAxisMin : p.cAxisMax >= p.cAxisMin;
    if (!accepted) p.cAxisMax = kAll;
}

void LoadTrigger(ProfileStore& s, const char* c, const std::string& prefix, int& mode,
                 int& zeroCross, int& level, int& edge, int& trigLevel, const char* suffix) {
    auto key = [&](const char* name) { return prefix + name + suffix; };
    mode = Flag(s, c, key("TrigMode").c_str(), 0);
    zeroCross = ReadIntInRange(s, c, key("CFDZeroCross").c_str(), -20, -100, 0, -20);
    level = ReadIntInRange(s, c, key("CFDLevel").c_str(), -50, -1500, 0, -50);
    edge = Flag(s, c, key("TrigEdge").c_str(), 0);
    trigLevel = ReadIntInRange(s, c, key("TrigLevel").c_str(), -50, -1500, 1500, -50);
}

void LoadControlPanel(ProfileStore& s, ProfileSettings& p) {
    const char* c = "ControlPanel";
    const int divider = s.GetProfileInt(c, "SyncDivider", 1);
    p.syncDivider = (divider == 1 || divider == 2 || divider == 4 || divider == 8) ? divider : 1;
    LoadTrigger(s, c, "Sync", p.syncTrigMode, p.syncCFDZeroCross, p.syncCFDLevel, p.syncTrigEdge,
                p.syncTrigLevel, "");
    for (int i = 0; i < kModelInputChannels; ++i) {
        const std::string digit(1, static_cast<char>('0' + i));
        LoadTrigger(s, c, "Inp", p.inpTrigMode[i], p.inpCFDZeroCross[i], p.inpCFDLevel[i],
                    p.inpTrigEdge[i], p.inpTrigLevel[i], digit.c_str());
    }
    p.syncChanOffs = ReadIntInRange(s, c, "SyncChanOffs", -10000, -99999, 99999, -10000);
    for (int i = 0; i < kModelInputChannels; ++i) {
        p.inpChanOffs[i] =
            ReadIntInRange(s, c, ChannelKey("InpChanOffs", i).c_str(), 0, -99999, 99999, 0);
    }
    p.syncChanTDead = UnsignedUpTo(s, c, "SyncChanTDead", 0, 160);
    for (int i = 0; i < kModelInputChannels; ++i) {
        p.inpChanTDead[i] = UnsignedUpTo(s, c, ChannelKey("InpChanTDead", i).c_str(), 0, 160);
    }
    p.acqResol = static_cast<int>(ReadUnsignedInRange(s, c, "AcqResol", 1, 0, 23, 0));
    p.acqBlock = UnsignedUpTo(s, c, "AcqBlock", 0, 511);
    p.acqOffset = UnsignedUpTo(s, c, "AcqOffset", 0, 99999);
    p.acqMode = UnsignedUpTo(s, c, "AcqMode", 0, 3);
    p.acqTacq = ReadIntInRange(s, c, "AcqTacq", 1000, 1, 360000000, 1000);
    p.acqStopAt = ReadUnsignedInRange(s, c, "AcqStopAt", kAll, 1, kAll, kAll);
    p.acqRestart = Flag(s, c, "AcqRestart", 0);
    p.acqStopOFlow = Flag(s, c, "AcqStopOFlow", 0);
    p.refClockSource =
        UnsignedUpTo(s, c, "RefClockSource", REFSRC_INTERNAL, REFSRC_EXTERNAL_500MHZ);
    p.trigOutP = UnsignedUpTo(s, c, "TrigOutP", 1000, 100u * TRIGOUTMAX);
    p.inputHysteresis = Flag(s, c, "InputHysteresis", 0);
}

void LoadTimeTagged(ProfileStore& s, ProfileSettings& p) {
    const char* m = "ContMode";
    p.mm1Tacq = UnsignedUpTo(s, m, "MM1Tacq", 10, 65535);
    p.noOfBlocks = ReadIntInRange(s, m, "NoOfBlocks", 1, 1, 65535, 1);
    p.clockSource = Flag(s, m, "ClockSource", 0);
    const char* t = "TTTRMode";
    p.tttrTacq = UnsignedUpTo(s, t, "TTTRTacq", 60000, 360000000u);
    p.tttrMeasMode = ReadIntInRange(s, t, "TTTRMeasMode", MODE_T2, MODE_T2, MODE_T3, MODE_T2);
    p.tttrSubMode = UnsignedUpTo(s, t, "TTTRSubMode", 0, 3);
    for (int i = 0; i < kMarkers; ++i) {
        const std::string n = "TTTRMarker" + std::to_string(i + 1);
        p.tttrMarkerEdge[i] = Flag(s, t, (n + "Edge").c_str(), 1);
        p.tttrMarkerEnable[i] = Flag(s, t, (n + "Enable").c_str(), 1);
    }
    p.tttrMarkerHoldoff = UnsignedUpTo(s, t, "TTTRMarkerHoldoff", 0, HOLDOFFMAX);
}

void LoadSequencer(ProfileStore& s, ProfileSettings& p, SettingsEnvironment& env) {
    const char* q = "SeqMode";
    SeqSettings& seq = p.seq;
    seq.nCycles = ReadIntInRange(s, q, "SeqNCycles", 1, 1, 512, 1);
    seq.pause = UnsignedUpTo(s, q, "SeqPause", 0, 3600000);
    seq.executablePath = env.LowerCase(ReadBoundedText(s, q, "SeqPath", kMaxProfileExePathLength));
    if (seq.executablePath.size() > kMaxProfileExePathLength) {
        seq.executablePath.resize(kMaxProfileExePathLength);
    }
    seq.runExecutable = Flag(s, q, "SeqRunExe", 0);
    seq.hideWindow = Flag(s, q, "SeqHideWnd", 0);
    seq.p2Value = ReadIntInRange(s, q, "SeqP2Value", 0, 0, INT32_MAX, 0);
    seq.p2Name = ReadBoundedText(s, q, "SeqP2Name", kMaxProfileNameLength);
    seq.p2Unit = ReadBoundedText(s, q, "SeqP2Unit", kMaxProfileNameLength);
    seq.p3Name = ReadBoundedText(s, q, "SeqP3Name", kMaxProfileNameLength);
    seq.p3Unit = ReadBoundedText(s, q, "SeqP3Unit", kMaxProfileNameLength);
}

void LoadFilterAndWarnings(ProfileStore& s, ProfileSettings& p) {
    const char* f = "TTTRFiltered";
    p.filtUseMask = ReadUnsigned(s, f, "IniStrTTTRFiltUseMask0", kAll) |
                    (uint64_t{ReadUnsigned(s, f, "IniStrTTTRFiltUseMask1", kAll)} << 32);
    p.filtPassMask = ReadUnsigned(s, f, "IniStrTTTRFiltPassMask0", 0) |
                     (uint64_t{ReadUnsigned(s, f, "IniStrTTTRFiltPassMask1", 0)} << 32);
    p.filtUseSync = Flag(s, f, "IniStrTTTRFiltUseSync", 0);
    p.filtPassSync = Flag(s, f, "IniStrTTTRFiltPassSync", 0);
    p.filtInvertedLogic = Flag(s, f, "IniStrTTTRFiltInvertedLogic", 0);
    p.filtEnableFilter = Flag(s, f, "IniStrTTTRFiltEnableFilter", 1);
    p.filtTimeRange = UnsignedUpTo(s, f, "IniStrTTTRFiltTimeRange", 1000, TIMERANGEMAX);
    p.filtMatchCount =
        ReadIntInRange(s, f, "IniStrTTTRFiltMatchCount", 1, MATCHCNTMIN, MATCHCNTMAX, 1);
    p.warningsMask = ReadUnsigned(s, "Warnings", "WarningsMask", kAll);
}

}  // namespace

void CHistogram::LoadSettings() {
    ProfileStore& store = *m_services.profile;
    SettingsEnvironment& env = *m_services.environment;
    m_virtualScreen = env.VirtualScreenSize();
    LoadDisplay(store, m_profile, m_virtualScreen);
    LoadFolders(store, m_profile, env);
    LoadAxes(store, m_profile);
    LoadControlPanel(store, m_profile);
    LoadTimeTagged(store, m_profile);
    LoadSequencer(store, m_profile, env);
    LoadFilterAndWarnings(store, m_profile);
    BringSettingsIntoWorkingRange(m_profile, MainWindowPlacement);
}
