// The rows of the persistent settings, in the order of saving.
#include "settings_table.h"

#include <cstdint>
#include <type_traits>

#include "model_records.h"
#include "settings_rules.h"

namespace {

constexpr int64_t kAll = 0xFFFFFFFF;
constexpr int64_t kNotStoredFlag = -2147483647;  // a panel state never stored
constexpr int64_t kIntMax = INT32_MAX;

// A number as the int field holds it (the stored 32-bit pattern).
int AsInt(int64_t v) {
    return static_cast<int>(static_cast<uint32_t>(v));
}

using Get = std::function<int64_t(const ProfileSettings&)>;
using Set = std::function<void(ProfileSettings&, int64_t)>;

// A field of ProfileSettings (member expression f of p), read and written as a number.
#define FIELD(f)                                                                 \
    Get([](const ProfileSettings& p) -> int64_t { return p.f; }),                \
        Set([](ProfileSettings& p, int64_t v) {                                  \
            p.f = static_cast<std::remove_reference_t<decltype(p.f)>>(AsInt(v)); \
        })
#define ELEMENT(f, i)                                                 \
    Get([i](const ProfileSettings& p) -> int64_t { return p.f[i]; }), \
        Set([i](ProfileSettings& p, int64_t v) { p.f[i] = AsInt(v); })
#define UNSIGNED_FIELD(f)                                         \
    Get([](const ProfileSettings& p) -> int64_t { return p.f; }), \
        Set([](ProfileSettings& p, int64_t v) { p.f = static_cast<uint32_t>(v); })
#define TEXT(f) [](ProfileSettings& p) -> std::string& { return p.f; }

class Rows {
  public:
    // Signed range lo..hi.
    PersistentSetting& Int(const char* section, std::string key, Get get, Set set, int64_t def,
                           int64_t lo, int64_t hi, int64_t replacement) {
        return Add(section, std::move(key), SettingType::Int, std::move(get), std::move(set), def,
                   lo, hi, replacement);
    }
    // Unsigned range lo..hi.
    PersistentSetting& Unsigned(const char* section, std::string key, Get get, Set set, int64_t def,
                                int64_t lo, int64_t hi, int64_t replacement) {
        return Add(section, std::move(key), SettingType::Unsigned, std::move(get), std::move(set),
                   def, lo, hi, replacement);
    }
    // 0 or 1; anything else gives the default.
    PersistentSetting& Flag(const char* section, std::string key, Get get, Set set, int64_t def) {
        return Unsigned(section, std::move(key), std::move(get), std::move(set), def, 0, 1, def);
    }
    // 0..hi unsigned; anything else gives the default.
    PersistentSetting& UpTo(const char* section, std::string key, Get get, Set set, int64_t def,
                            int64_t hi) {
        return Unsigned(section, std::move(key), std::move(get), std::move(set), def, 0, hi, def);
    }
    // Any stored pattern.
    PersistentSetting& Any(const char* section, std::string key, Get get, Set set, int64_t def) {
        return Unsigned(section, std::move(key), std::move(get), std::move(set), def, 0, kAll, def);
    }
    PersistentSetting& Text(const char* section, std::string key,
                            std::function<std::string&(ProfileSettings&)> text,
                            std::size_t maxLength, TextRule rule = TextRule::Plain) {
        PersistentSetting row;
        row.section = section;
        row.key = std::move(key);
        row.type = SettingType::Text;
        row.text = std::move(text);
        row.maxLength = maxLength;
        row.textRule = rule;
        m_rows.push_back(std::move(row));
        return m_rows.back();
    }
    std::vector<PersistentSetting> Take() { return std::move(m_rows); }

  private:
    PersistentSetting& Add(const char* section, std::string key, SettingType type, Get get, Set set,
                           int64_t def, int64_t lo, int64_t hi, int64_t replacement) {
        PersistentSetting row;
        row.section = section;
        row.key = std::move(key);
        row.type = type;
        row.defaultValue = def;
        row.lo = lo;
        row.hi = hi;
        row.replacement = replacement;
        row.get = std::move(get);
        row.set = std::move(set);
        m_rows.push_back(std::move(row));
        return m_rows.back();
    }
    std::vector<PersistentSetting> m_rows;
};

void DisplayRows(Rows& r) {
    const char* d = "Display";
    r.Int(d, "DispRate", FIELD(dispRate), 100, 100, 1000, 100);
    r.Flag(d, "Grid", FIELD(grid), 1);
    r.Flag(d, "DrawMode", FIELD(drawMode), 1);
    auto window = [&](const char* key, Get get, Set set, SettingRange range) {
        PersistentSetting& row = r.Int(d, key, std::move(get), std::move(set), 0, 0, 0, 0);
        row.range = range;
        row.saveRule = SaveRule::IfActiveWindow;
    };
    window("WindowX1", FIELD(windowLeft), SettingRange::ScreenLeft);
    window("WindowX2", FIELD(windowWidth), SettingRange::ScreenWidth);
    window("WindowY1", FIELD(windowTop), SettingRange::ScreenTop);
    window("WindowY2", FIELD(windowHeight), SettingRange::ScreenHeight);
    r.Int(d, "CPanOpen", FIELD(cPanOpen), 0, 0, kIntMax, kNotStoredFlag);
    r.Int(d, "AxisPanOpen", FIELD(axisPanOpen), 0, 0, kIntMax, kNotStoredFlag);
}

void FolderRows(Rows& r) {
    const char* f = "FileLoadSave";
    r.Text(f, "LastPath", TEXT(lastPath), kMaxProfileFolderLength, TextRule::Folder).saveRule =
        SaveRule::IfDocumentPath;
    r.Flag(f, "PromptOverwrite", FIELD(promptOverwrite), 1);
    r.Text(f, "LastPathContMode", TEXT(lastPathContMode), kMaxProfileFolderLength,
           TextRule::Folder);
    r.Text(f, "LastPathTTTRMode", TEXT(lastPathTTTRMode), kMaxProfileFolderLength,
           TextRule::Folder);
}

void AxisRows(Rows& r) {
    // The rules between the bounds and the axis kind follow the table (settings_rules.h).
    const char* a = "AxisPanel";
    r.Unsigned(a, "TAxisMin", UNSIGNED_FIELD(tAxisMin), 0, 0, kTimeAxisMaximum, 0);
    r.Any(a, "TAxisMax", UNSIGNED_FIELD(tAxisMax), 262);
    r.Any(a, "CAxisMin", UNSIGNED_FIELD(cAxisMin), 0);
    r.Any(a, "CAxisMax", UNSIGNED_FIELD(cAxisMax), kAll);
    r.Flag(a, "CAxisLinLog", FIELD(cAxisLinLog), 1);
}

void ChannelRows(Rows& r) {
    const char* c = "ControlPanel";
    r.Int(c, "SyncDivider", FIELD(syncDivider), 1, 1, 8, 1).range = SettingRange::SyncDivider;
    r.Flag(c, "SyncTrigMode", FIELD(syncTrigMode), 0);
    r.Flag(c, "SyncTrigEdge", FIELD(syncTrigEdge), 0);
    r.Int(c, "SyncTrigLevel", FIELD(syncTrigLevel), -50, -1500, 1500, -50);
    r.Int(c, "SyncCFDZeroCross", FIELD(syncCFDZeroCross), -20, -100, 0, -20);
    r.Int(c, "SyncCFDLevel", FIELD(syncCFDLevel), -50, -1500, 0, -50);
    r.Int(c, "SyncChanOffs", FIELD(syncChanOffs), -10000, -99999, 99999, -10000);
    r.UpTo(c, "SyncChanTDead", FIELD(syncChanTDead), 0, 160);
    for (int i = 0; i < kModelInputChannels; ++i) {
        const std::string n(1, static_cast<char>('0' + i));
        r.Flag(c, "InpTrigMode" + n, ELEMENT(inpTrigMode, i), 0);
        r.Flag(c, "InpTrigEdge" + n, ELEMENT(inpTrigEdge, i), 0);
        r.Int(c, "InpTrigLevel" + n, ELEMENT(inpTrigLevel, i), -50, -1500, 1500, -50);
        r.Int(c, "InpCFDZeroCross" + n, ELEMENT(inpCFDZeroCross, i), -20, -100, 0, -20);
        r.Int(c, "InpCFDLevel" + n, ELEMENT(inpCFDLevel, i), -50, -1500, 0, -50);
        r.Int(c, "InpChanOffs" + n, ELEMENT(inpChanOffs, i), 0, -99999, 99999, 0);
        r.UpTo(c, "InpChanTDead" + n, ELEMENT(inpChanTDead, i), 0, 160);
    }
}

void AcquisitionRows(Rows& r) {
    const char* c = "ControlPanel";
    r.Unsigned(c, "AcqResol", FIELD(acqResol), 1, 0, 23, 0);
    r.UpTo(c, "AcqBlock", FIELD(acqBlock), 0, 511);
    r.UpTo(c, "AcqOffset", FIELD(acqOffset), 0, 99999);
    r.UpTo(c, "AcqMode", FIELD(acqMode), 0, 3);
    r.Int(c, "AcqTacq", FIELD(acqTacq), 1000, 1, 360000000, 1000);
    r.Unsigned(c, "AcqStopAt", UNSIGNED_FIELD(acqStopAt), kAll, 1, kAll, kAll);
    r.Flag(c, "AcqRestart", FIELD(acqRestart), 0);
    r.Flag(c, "AcqStopOFlow", FIELD(acqStopOFlow), 0);
    r.UpTo(c, "RefClockSource", FIELD(refClockSource), REFSRC_INTERNAL, REFSRC_EXTERNAL_500MHZ);
    r.UpTo(c, "TrigOutP", FIELD(trigOutP), 1000, int64_t{100} * TRIGOUTMAX);
    r.Flag(c, "InputHysteresis", FIELD(inputHysteresis), 0);
}

void TimeTaggedRows(Rows& r) {
    const char* m = "ContMode";
    r.UpTo(m, "MM1Tacq", FIELD(mm1Tacq), 10, 65535).saveRule = SaveRule::IfNotNegative;
    r.Int(m, "NoOfBlocks", FIELD(noOfBlocks), 1, 1, 65535, 1).saveRule = SaveRule::IfNotNegative;
    r.Flag(m, "ClockSource", FIELD(clockSource), 0);
    const char* t = "TTTRMode";
    r.UpTo(t, "TTTRTacq", FIELD(tttrTacq), 60000, 360000000).saveRule = SaveRule::IfPositive;
    r.Int(t, "TTTRMeasMode", FIELD(tttrMeasMode), MODE_T2, MODE_T2, MODE_T3, MODE_T2).saveRule =
        SaveRule::IfNotNegative;
    r.UpTo(t, "TTTRSubMode", FIELD(tttrSubMode), 0, 3).saveRule = SaveRule::IfNotNegative;
    for (int i = 0; i < kMarkers; ++i) {
        r.Flag(t, "TTTRMarker" + std::to_string(i + 1) + "Edge", ELEMENT(tttrMarkerEdge, i), 1)
            .saveRule = SaveRule::IfNotNegative;
    }
    for (int i = 0; i < kMarkers; ++i) {
        r.Flag(t, "TTTRMarker" + std::to_string(i + 1) + "Enable", ELEMENT(tttrMarkerEnable, i), 1)
            .saveRule = SaveRule::IfNotNegative;
    }
    r.UpTo(t, "TTTRMarkerHoldoff", FIELD(tttrMarkerHoldoff), 0, HOLDOFFMAX).saveRule =
        SaveRule::IfNotNegative;
}

void SequencerRows(Rows& r) {
    const char* q = "SeqMode";
    r.Int(q, "SeqNCycles", FIELD(seq.nCycles), 1, 1, 512, 1);
    r.UpTo(q, "SeqPause", FIELD(seq.pause), 0, 3600000);
    r.Text(q, "SeqPath", TEXT(seq.executablePath), kMaxProfileExePathLength, TextRule::LowerCase);
    r.Flag(q, "SeqRunExe", FIELD(seq.runExecutable), 0).saveRule = SaveRule::LowBit;
    r.Flag(q, "SeqHideWnd", FIELD(seq.hideWindow), 0).saveRule = SaveRule::LowBit;
    r.Int(q, "SeqP2Value", FIELD(seq.p2Value), 0, 0, kIntMax, 0);
    r.Text(q, "SeqP2Name", TEXT(seq.p2Name), kMaxProfileNameLength);
    r.Text(q, "SeqP2Unit", TEXT(seq.p2Unit), kMaxProfileNameLength);
    r.Text(q, "SeqP3Name", TEXT(seq.p3Name), kMaxProfileNameLength);
    r.Text(q, "SeqP3Unit", TEXT(seq.p3Unit), kMaxProfileNameLength);
}

// One half of a 64-bit mask, stored as its own key.
Get MaskHalf(uint64_t ProfileSettings::*mask, int shift) {
    return [mask, shift](const ProfileSettings& p) -> int64_t {
        return static_cast<uint32_t>(p.*mask >> shift);
    };
}
Set SetMaskHalf(uint64_t ProfileSettings::*mask, int shift) {
    return [mask, shift](ProfileSettings& p, int64_t v) {
        const uint64_t keep = shift ? 0xFFFFFFFFull : 0xFFFFFFFF00000000ull;
        p.*mask = (p.*mask & keep) | (uint64_t{static_cast<uint32_t>(v)} << shift);
    };
}

void FilterAndOtherRows(Rows& r) {
    const char* f = "TTTRFiltered";
    r.Any(f, "IniStrTTTRFiltUseMask0", MaskHalf(&ProfileSettings::filtUseMask, 0),
          SetMaskHalf(&ProfileSettings::filtUseMask, 0), kAll);
    r.Any(f, "IniStrTTTRFiltUseMask1", MaskHalf(&ProfileSettings::filtUseMask, 32),
          SetMaskHalf(&ProfileSettings::filtUseMask, 32), kAll);
    r.Any(f, "IniStrTTTRFiltPassMask0", MaskHalf(&ProfileSettings::filtPassMask, 0),
          SetMaskHalf(&ProfileSettings::filtPassMask, 0), 0);
    r.Any(f, "IniStrTTTRFiltPassMask1", MaskHalf(&ProfileSettings::filtPassMask, 32),
          SetMaskHalf(&ProfileSettings::filtPassMask, 32), 0);
    r.Flag(f, "IniStrTTTRFiltUseSync", FIELD(filtUseSync), 0);
    r.Flag(f, "IniStrTTTRFiltPassSync", FIELD(filtPassSync), 0);
    r.Flag(f, "IniStrTTTRFiltInvertedLogic", FIELD(filtInvertedLogic), 0);
    r.Flag(f, "IniStrTTTRFiltEnableFilter", FIELD(filtEnableFilter), 1);
    r.UpTo(f, "IniStrTTTRFiltTimeRange", FIELD(filtTimeRange), 1000, TIMERANGEMAX);
    r.Int(f, "IniStrTTTRFiltMatchCount", FIELD(filtMatchCount), 1, MATCHCNTMIN, MATCHCNTMAX, 1);

    // The trace map is written for the views to find; the model does not read it.
    const char* m = "TraceMap";
    r.Any(m, "CurveShow", FIELD(curveShow), 0).loaded = false;
    for (int i = 0; i < kSavedTraceMapEntries; ++i) {
        r.Any(m, "Curve" + std::to_string(i) + "MapTo", ELEMENT(curveMapTo, i), 0).loaded = false;
    }
    r.Any("Warnings", "WarningsMask", UNSIGNED_FIELD(warningsMask), kAll);
}

std::vector<PersistentSetting> BuildTable() {
    Rows rows;
    DisplayRows(rows);
    FolderRows(rows);
    AxisRows(rows);
    ChannelRows(rows);
    AcquisitionRows(rows);
    TimeTaggedRows(rows);
    SequencerRows(rows);
    FilterAndOtherRows(rows);
    return rows.Take();
}

}  // namespace

const std::vector<PersistentSetting>& PersistentSettings() {
    static const std::vector<PersistentSetting> table = BuildTable();
    return table;
}
