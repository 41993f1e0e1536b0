// The rows of the persistent settings, in the order of saving, with their live copies.
#include "settings_table.h"

#include <cstdint>
#include <type_traits>

#include "histogram.h"
#include "model_records.h"
#include "settings_rules.h"

namespace {

// All 32 bits set, held as int64_t so it serves as the top of an unsigned range and as a default.
constexpr int64_t kAll = 0xFFFFFFFF;
// Used as the replacement of the panel-open rows, so an out-of-range stored value loads as this
// number instead of the default 0.
constexpr int64_t kNotStoredFlag = -2147483647;  // a panel state never stored
constexpr int64_t kIntMax = INT32_MAX;

// A number as the int field holds it (the stored 32-bit pattern).
int AsInt(int64_t v) {
    // Keeps the low 32 bits: 0xFFFFFFFF becomes -1 here, and a uint32_t field cast back from -1
    // holds 0xFFFFFFFF again, so stored patterns round-trip.
    return static_cast<int>(static_cast<uint32_t>(v));
}

using Get = std::function<int64_t(const ProfileSettings&)>;
using Set = std::function<void(ProfileSettings&, int64_t)>;
using LiveGet = std::function<int64_t(const CHistogram&)>;
using LiveSet = std::function<void(CHistogram&, int64_t)>;

// A number field f of an Owner (a member expression of o), read as a number and
// written as the field holds it (the stored 32-bit pattern).
#define NUMBER(Owner, f)                                                         \
    std::function<int64_t(const Owner&)>(                                        \
        [](const Owner& o) -> int64_t { return static_cast<int64_t>(o.f); }),    \
        std::function<void(Owner&, int64_t)>([](Owner& o, int64_t v) {           \
            o.f = static_cast<std::remove_reference_t<decltype(o.f)>>(AsInt(v)); \
        })
// One half of a 64-bit mask field f of an Owner, stored as its own key.
#define MASK_HALF(Owner, f, shift)                                                        \
    std::function<int64_t(const Owner&)>(                                                 \
        [](const Owner& o) -> int64_t { return static_cast<uint32_t>(o.f >> (shift)); }), \
        std::function<void(Owner&, int64_t)>([](Owner& o, int64_t v) {                    \
            const uint64_t keep = (shift) ? 0xFFFFFFFFull : 0xFFFFFFFF00000000ull;        \
            o.f = (o.f & keep) | (uint64_t{static_cast<uint32_t>(v)} << (shift));         \
        })
// The profile copy (FIELD) and the live copy in the model (LIVE).
#define FIELD(f) NUMBER(ProfileSettings, f)
// The same accessor pair as FIELD, but over a member of the model.
#define LIVE(f) NUMBER(CHistogram, f)
// The index is captured by value so each row reads and writes its own array element.
#define ELEMENT(f, i)                                                 \
    Get([i](const ProfileSettings& p) -> int64_t { return p.f[i]; }), \
        Set([i](ProfileSettings& p, int64_t v) { p.f[i] = AsInt(v); })
// Returns a reference so the loader can both read and assign the profile's string.
#define TEXT(f) [](ProfileSettings& p) -> std::string& { return p.f; }

// Gives a row its live copy in the model.
void Live(PersistentSetting& row, LiveCopy copy, LiveGet get, LiveSet set) {
    // LiveCopy picks Load, Save or Both for the row; the getter and setter act on the model rather
    // than the profile copy.
    row.live = copy;
    row.liveGet = std::move(get);
    row.liveSet = std::move(set);
}

// Collects rows in call order, which is the order of saving. Each helper returns a reference into
// the vector, which stays valid only until the next row is added, so callers set range, saveRule,
// loaded or the live copy before adding another.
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
        // Range 0..1 with the default as replacement.
        return Unsigned(section, std::move(key), std::move(get), std::move(set), def, 0, 1, def);
    }
    // 0..hi unsigned; anything else gives the default.
    PersistentSetting& UpTo(const char* section, std::string key, Get get, Set set, int64_t def,
                            int64_t hi) {
        return Unsigned(section, std::move(key), std::move(get), std::move(set), def, 0, hi, def);
    }
    // Any stored pattern.
    PersistentSetting& Any(const char* section, std::string key, Get get, Set set, int64_t def) {
        // Range 0..kAll accepts every 32-bit pattern.
        return Unsigned(section, std::move(key), std::move(get), std::move(set), def, 0, kAll, def);
    }
    PersistentSetting& Text(const char* section, std::string key,
                            std::function<std::string&(ProfileSettings&)> text,
                            std::size_t maxLength, TextRule rule = TextRule::Plain) {
        // Text rows carry no number range or accessors; maxLength and the text rule govern them.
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
    // Moves the rows out; BuildTable calls it once at the end.
    std::vector<PersistentSetting> Take() { return std::move(m_rows); }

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

  private:
    std::vector<PersistentSetting> m_rows;
};

void DisplayRows(Rows& r) {
    const char* d = "Display";
    // 100..1000 ms, the same span as the dialog's 0.1..1.0 s period spin.
    r.Int(d, "DispRate", FIELD(dispRate), 100, 100, 1000, 100);
    r.Flag(d, "Grid", FIELD(grid), 1);
    Live(r.Flag(d, "DrawMode", FIELD(drawMode), 1), LiveCopy::Both, LIVE(m_display.drawMode));
    auto window = [&](const char* key, Get get, Set set, SettingRange range) {
        // The four window rows share default 0 and numeric bounds 0..0, carry a SettingRange named
        // for the screen edge or size they bound, and use SaveRule::IfActiveWindow.
        PersistentSetting& row = r.Int(d, key, std::move(get), std::move(set), 0, 0, 0, 0);
        row.range = range;
        row.saveRule = SaveRule::IfActiveWindow;
    };
    window("WindowX1", FIELD(windowLeft), SettingRange::ScreenLeft);
    window("WindowX2", FIELD(windowWidth), SettingRange::ScreenWidth);
    window("WindowY1", FIELD(windowTop), SettingRange::ScreenTop);
    window("WindowY2", FIELD(windowHeight), SettingRange::ScreenHeight);
    // Accepts 0..INT32_MAX; anything else loads as kNotStoredFlag rather than 0.
    r.Int(d, "CPanOpen", FIELD(cPanOpen), 0, 0, kIntMax, kNotStoredFlag);
    r.Int(d, "AxisPanOpen", FIELD(axisPanOpen), 0, 0, kIntMax, kNotStoredFlag);
}

void FolderRows(Rows& r) {
    const char* f = "FileLoadSave";
    // Folder texts are cut to kMaxProfileFolderLength, the same limit GetDefaultDataFolder
    // applies.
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
    // Only the minimum has its own range; the maximum takes any pattern and ApplyAxisRules bounds
    // it afterwards, so a maximum of 3,000,000,000 becomes 2,200,000,000 with minimum
    // 2,199,999,999.
    Live(r.Unsigned(a, "TAxisMin", FIELD(tAxisMin), 0, 0, kTimeAxisMaximum, 0), LiveCopy::Both,
         LIVE(m_display.timeAxisFrom));
    Live(r.Any(a, "TAxisMax", FIELD(tAxisMax), 262), LiveCopy::Both, LIVE(m_display.timeAxisTo));
    Live(r.Any(a, "CAxisMin", FIELD(cAxisMin), 0), LiveCopy::Both, LIVE(m_display.countAxisFrom));
    // Defaults to 4,294,967,295, the value the count-axis rule falls back to.
    Live(r.Any(a, "CAxisMax", FIELD(cAxisMax), kAll), LiveCopy::Both, LIVE(m_display.countAxisTo));
    Live(r.Flag(a, "CAxisLinLog", FIELD(cAxisLinLog), 1), LiveCopy::Both,
         LIVE(m_display.countAxisLog));
}

// The seven settings of a channel, in the order of saving: each is stored as
// "Sync<name>" for the sync input and "Inp<name><channel>" for an input channel, and
// a stored value outside its range loads as the channel's default.
struct ChannelField {
    const char* name;
    // Pointer to the member, so one table entry serves the sync slot and every input slot.
    int InputChannelSettings::*member;
    SettingType type;  // Unsigned: a stored negative number is out of range
    IntRange range;
};
// Seven fields per slot, in this order for each slot.
const ChannelField kChannelFields[] = {
    {"TrigMode", &InputChannelSettings::trigMode, SettingType::Unsigned, kTrigModeRange},
    {"TrigEdge", &InputChannelSettings::trigEdge, SettingType::Unsigned, kTrigEdgeRange},
    {"TrigLevel", &InputChannelSettings::trigLevel, SettingType::Int, kTrigLevelRange},
    {"CFDZeroCross", &InputChannelSettings::cfdZeroCross, SettingType::Int, kCfdZeroCrossRange},
    {"CFDLevel", &InputChannelSettings::cfdLevel, SettingType::Int, kCfdLevelRange},
    {"ChanOffs", &InputChannelSettings::offset, SettingType::Int, kChannelOffsetRange},
    {"ChanTDead", &InputChannelSettings::deadTime, SettingType::Unsigned, kDeadTimeRange},
};

// A channel field of one slot in the profile copy and in the model.
void ChannelRow(Rows& r, int slot, const ChannelField& field) {
    // Slot 0 is the sync input with its own defaults; later slots use the input defaults.
    const InputChannelSettings& defaults = slot == 0 ? kSyncChannelDefaults : kInputChannelDefaults;
    // TrigLevel gives "SyncTrigLevel" for slot 0, "InpTrigLevel0" for slot 1 and "InpTrigLevel2"
    // for slot 3.
    const std::string key =
        slot == 0 ? std::string("Sync") + field.name
                  : "Inp" + std::string(field.name) + static_cast<char>('0' + slot - 1);
    // The default is also the replacement for an out-of-range value.
    const int def = defaults.*field.member;
    // Copied so the lambdas capture the member pointer and slot by value and stay valid after this
    // call returns.
    int InputChannelSettings::*member = field.member;
    PersistentSetting& row = r.Add(
        "ControlPanel", key, field.type,
        [slot, member](const ProfileSettings& p) -> int64_t {
            // Slots come from ChannelRows' loop, 0..kChannelSlots - 1, so ProfileChannel never
            // returns null here.
            return ProfileChannel(p, slot)->*member;
        },
        [slot, member](ProfileSettings& p, int64_t v) {
            ProfileChannel(p, slot)->*member = AsInt(v);
        },
        def, field.range.lo, field.range.hi, def);
    Live(
        row, LiveCopy::Both,
        [slot, member](const CHistogram& m) -> int64_t { return ModelChannel(m, slot)->*member; },
        [slot, member](CHistogram& m, int64_t v) { ModelChannel(m, slot)->*member = AsInt(v); });
}

void ChannelRows(Rows& r) {
    const char* c = "ControlPanel";
    // Range 1..8, with SettingRange::SyncDivider attached on the next line.
    PersistentSetting& divider = r.Int(c, "SyncDivider", FIELD(syncDivider), 1, 1, 8, 1);
    divider.range = SettingRange::SyncDivider;
    Live(divider, LiveCopy::Both, LIVE(m_hw.sync.divider));
    // Sync first, then each input slot, seven keys each.
    for (int slot = 0; slot < kChannelSlots; ++slot) {
        for (const ChannelField& field : kChannelFields) ChannelRow(r, slot, field);
    }
}

void AcquisitionRows(Rows& r) {
    const char* c = "ControlPanel";
    // Range 0..23; an out-of-range value loads as 0 although the default is 1.
    Live(r.Unsigned(c, "AcqResol", FIELD(acqResol), 1, 0, 23, 0), LiveCopy::Both,
         LIVE(m_meas.binning));
    // The block is saved; a start of the program begins at block 0.
    Live(r.UpTo(c, "AcqBlock", FIELD(acqBlock), 0, kCurveBlockRange.hi), LiveCopy::Save,
         LIVE(m_meas.curBlock));
    Live(r.UpTo(c, "AcqOffset", FIELD(acqOffset), 0, kHistogramOffsetRange.hi), LiveCopy::Both,
         LIVE(m_meas.offset));
    Live(r.UpTo(c, "AcqMode", FIELD(acqMode), 0, 3), LiveCopy::Both, LIVE(m_meas.subMode));
    Live(r.Int(c, "AcqTacq", FIELD(acqTacq), 1000, 1, 360000000, 1000), LiveCopy::Both,
         LIVE(m_meas.acqTime));
    // 0 is out of range and loads as 4,294,967,295.
    Live(r.Unsigned(c, "AcqStopAt", FIELD(acqStopAt), kAll, 1, kAll, kAll), LiveCopy::Both,
         LIVE(m_meas.stopCount));
    Live(r.Flag(c, "AcqRestart", FIELD(acqRestart), 0), LiveCopy::Both, LIVE(m_meas.restart));
    Live(r.Flag(c, "AcqStopOFlow", FIELD(acqStopOFlow), 0), LiveCopy::Both,
         LIVE(m_meas.stopOnOverflow));
    // No live copy; ApplyGeneralSettings writes the clock source to both the profile and the
    // instrument.
    r.UpTo(c, "RefClockSource", FIELD(refClockSource), REFSRC_INTERNAL, REFSRC_EXTERNAL_500MHZ);
    // The product is formed in int64_t so the bound cannot overflow int.
    Live(r.UpTo(c, "TrigOutP", FIELD(trigOutP), 1000, int64_t{100} * TRIGOUTMAX), LiveCopy::Both,
         LIVE(m_hw.triggerOutputPeriod));
    Live(r.Flag(c, "InputHysteresis", FIELD(inputHysteresis), 0), LiveCopy::Both,
         LIVE(m_hw.inputHysteresis));
}

void TimeTaggedRows(Rows& r) {
    const char* m = "ContMode";
    // Saved only when not negative; its model value is taken only on load.
    PersistentSetting& timePerBlock = r.UpTo(m, "MM1Tacq", FIELD(mm1Tacq), 10, 65535);
    timePerBlock.saveRule = SaveRule::IfNotNegative;
    Live(timePerBlock, LiveCopy::Load, LIVE(m_cont.timePerBlock));
    PersistentSetting& banks = r.Int(m, "NoOfBlocks", FIELD(noOfBlocks), 1, 1, 65535, 1);
    banks.saveRule = SaveRule::IfNotNegative;
    Live(banks, LiveCopy::Load, LIVE(m_cont.numBanks));
    r.Flag(m, "ClockSource", FIELD(clockSource), 0);
    const char* t = "TTTRMode";
    // Saved only when positive, so 0 is not written.
    PersistentSetting& time = r.UpTo(t, "TTTRTacq", FIELD(tttrTacq), 60000, 360000000);
    time.saveRule = SaveRule::IfPositive;
    Live(time, LiveCopy::Load, LIVE(m_tttr.acquisitionTime));
    PersistentSetting& mode =
        r.Int(t, "TTTRMeasMode", FIELD(tttrMeasMode), MODE_T2, MODE_T2, MODE_T3, MODE_T2);
    mode.saveRule = SaveRule::IfNotNegative;
    Live(mode, LiveCopy::Load, LIVE(m_tttr.mode));
    PersistentSetting& subMode = r.UpTo(t, "TTTRSubMode", FIELD(tttrSubMode), 0, 3);
    subMode.saveRule = SaveRule::IfNotNegative;
    Live(subMode, LiveCopy::Load, LIVE(m_tttr.subMode));
    // All four edge keys ("TTTRMarker1Edge" ... "TTTRMarker4Edge") are added before the four
    // enable keys.
    for (int i = 0; i < kMarkers; ++i) {
        r.Flag(t, "TTTRMarker" + std::to_string(i + 1) + "Edge", ELEMENT(tttrMarkerEdge, i), 1)
            .saveRule = SaveRule::IfNotNegative;
    }
    for (int i = 0; i < kMarkers; ++i) {
        r.Flag(t, "TTTRMarker" + std::to_string(i + 1) + "Enable", ELEMENT(tttrMarkerEnable, i), 1)
            .saveRule = SaveRule::IfNotNegative;
    }
    // Range 0..HOLDOFFMAX ns, saved only when not negative.
    r.UpTo(t, "TTTRMarkerHoldoff", FIELD(tttrMarkerHoldoff), 0, HOLDOFFMAX).saveRule =
        SaveRule::IfNotNegative;
}

void SequencerRows(Rows& r) {
    const char* q = "SeqMode";
    // 1..512 cycles.
    r.Int(q, "SeqNCycles", FIELD(seq.nCycles), 1, 1, 512, 1);
    r.UpTo(q, "SeqPause", FIELD(seq.pause), 0, 3600000);
    // The executable path is lower-cased and limited to kMaxProfileExePathLength.
    r.Text(q, "SeqPath", TEXT(seq.executablePath), kMaxProfileExePathLength, TextRule::LowerCase);
    // Both sequencer flags are saved under SaveRule::LowBit.
    r.Flag(q, "SeqRunExe", FIELD(seq.runExecutable), 0).saveRule = SaveRule::LowBit;
    r.Flag(q, "SeqHideWnd", FIELD(seq.hideWindow), 0).saveRule = SaveRule::LowBit;
    r.Int(q, "SeqP2Value", FIELD(seq.p2Value), 0, 0, kIntMax, 0);
    r.Text(q, "SeqP2Name", TEXT(seq.p2Name), kMaxProfileNameLength);
    r.Text(q, "SeqP2Unit", TEXT(seq.p2Unit), kMaxProfileNameLength);
    r.Text(q, "SeqP3Name", TEXT(seq.p3Name), kMaxProfileNameLength);
    r.Text(q, "SeqP3Unit", TEXT(seq.p3Unit), kMaxProfileNameLength);
}

void FilterAndOtherRows(Rows& r) {
    const char* f = "TTTRFiltered";
    // Each 64-bit mask is two keys: for 0x123456789ABCDEF0 the "0" key holds 0x9ABCDEF0 and the
    // "1" key 0x12345678; loading one half leaves the other untouched.
    Live(r.Any(f, "IniStrTTTRFiltUseMask0", MASK_HALF(ProfileSettings, filtUseMask, 0), kAll),
         LiveCopy::Load, MASK_HALF(CHistogram, m_hw.filterUseMask, 0));
    Live(r.Any(f, "IniStrTTTRFiltUseMask1", MASK_HALF(ProfileSettings, filtUseMask, 32), kAll),
         LiveCopy::Load, MASK_HALF(CHistogram, m_hw.filterUseMask, 32));
    // The pass mask defaults to 0 in both halves, the use mask to all 64 bits set.
    Live(r.Any(f, "IniStrTTTRFiltPassMask0", MASK_HALF(ProfileSettings, filtPassMask, 0), 0),
         LiveCopy::Load, MASK_HALF(CHistogram, m_hw.filterPassMask, 0));
    Live(r.Any(f, "IniStrTTTRFiltPassMask1", MASK_HALF(ProfileSettings, filtPassMask, 32), 0),
         LiveCopy::Load, MASK_HALF(CHistogram, m_hw.filterPassMask, 32));
    Live(r.Flag(f, "IniStrTTTRFiltUseSync", FIELD(filtUseSync), 0), LiveCopy::Load,
         LIVE(m_hw.filterUseSync));
    Live(r.Flag(f, "IniStrTTTRFiltPassSync", FIELD(filtPassSync), 0), LiveCopy::Load,
         LIVE(m_hw.filterPassSync));
    Live(r.Flag(f, "IniStrTTTRFiltInvertedLogic", FIELD(filtInvertedLogic), 0), LiveCopy::Load,
         LIVE(m_hw.filterInverse));
    Live(r.Flag(f, "IniStrTTTRFiltEnableFilter", FIELD(filtEnableFilter), 1), LiveCopy::Load,
         LIVE(m_hw.filterEnable));
    // Default 1000, up to TIMERANGEMAX.
    Live(r.UpTo(f, "IniStrTTTRFiltTimeRange", FIELD(filtTimeRange), 1000, TIMERANGEMAX),
         LiveCopy::Load, LIVE(m_hw.filterTimeRange));
    Live(
        r.Int(f, "IniStrTTTRFiltMatchCount", FIELD(filtMatchCount), 1, MATCHCNTMIN, MATCHCNTMAX, 1),
        LiveCopy::Load, LIVE(m_hw.filterMatchCount));

    // The trace map is written for the views to find; the model does not read it.
    const char* m = "TraceMap";
    r.Any(m, "CurveShow", FIELD(curveShow), 0).loaded = false;
    for (int i = 0; i < kSavedTraceMapEntries; ++i) {
        // Keys "Curve0MapTo" onward, one per saved trace map entry, all save-only.
        r.Any(m, "Curve" + std::to_string(i) + "MapTo", ELEMENT(curveMapTo, i), 0).loaded = false;
    }
    // Default all 32 warning bits set.
    r.Any("Warnings", "WarningsMask", FIELD(warningsMask), kAll);
}

// The call order fixes the order of saving across sections.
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
    // Built on the first call; C++ runs this initialisation once even when first calls overlap.
    static const std::vector<PersistentSetting> table = BuildTable();
    return table;
}

const InputChannelSettings* ProfileChannel(const ProfileSettings& settings, int slot) {
    // Slot 0 is the sync input, slots 1..kChannelSlots - 1 map to inputs[slot - 1]; any other slot
    // gives null.
    if (slot == 0) return &settings.syncInput;
    if (slot >= 1 && slot < kChannelSlots) return &settings.inputs[slot - 1];
    return nullptr;
}

InputChannelSettings* ProfileChannel(ProfileSettings& settings, int slot) {
    // Reuses the const lookup; the const_cast is sound because settings is non-const.
    return const_cast<InputChannelSettings*>(
        ProfileChannel(static_cast<const ProfileSettings&>(settings), slot));
}

const InputChannelSettings* ModelChannel(const CHistogram& model, int slot) {
    // Same slot mapping as ProfileChannel, over the model's sync input and m_inputs.
    if (slot == 0) return &model.m_hw.sync.input;
    if (slot >= 1 && slot < kChannelSlots) return &model.m_inputs[slot - 1];
    return nullptr;
}

InputChannelSettings* ModelChannel(CHistogram& model, int slot) {
    return const_cast<InputChannelSettings*>(
        ModelChannel(static_cast<const CHistogram&>(model), slot));
}
