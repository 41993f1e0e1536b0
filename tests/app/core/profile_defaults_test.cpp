// Every key's default when it is missing, its replacement when the stored value is
// out of range, and an accepted stored value kept as it is.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

#include "fake_environment.h"
#include "process_globals.h"

namespace {

using Field = int64_t (*)(const ProfileSettings&);

// One row of the key table: the value loaded when the key is missing, an optional out-of-range
// stored value with the value that loading gives for it, and an in-range value that must come back
// unchanged. A key can appear in several rows so that both ends of its range are tested, e.g.
// DispRate with 50 and with 1001.
struct KeyCase {
    const char* section;
    const char* key;
    int64_t defaultValue;  // loaded when the key is missing
    // When false, the row has no out-of-range value, and the test checks only the missing and the
    // accepted case.
    bool hasBad;
    int64_t bad;          // stored value outside the range (as its 32-bit pattern)
    int64_t replacement;  // loaded for the bad value
    int64_t good;         // stored value inside the range, kept
    // A captureless lambda from F or U that picks the loaded member out of ProfileSettings and
    // widens it to int64_t, so all table values compare as 64-bit numbers.
    Field field;
};

// The store holds int, so values above INT_MAX go in as their low 32 bits. For example, 0xFFFFFFFF
// becomes -1, and 2200000001 becomes 2200000001 - 4294967296 = -2094967295.
int Pattern(int64_t v) {
    return static_cast<int>(static_cast<uint32_t>(v));
}

// F keeps the member's sign. U reads the member through uint32_t, so a member holding -1 compares
// as 4294967295, which matches table entries written as 0xFFFFFFFFLL.
#define F(expr) [](const ProfileSettings& p) -> int64_t { return (expr); }
#define U(expr) [](const ProfileSettings& p) -> int64_t { return static_cast<uint32_t>(expr); }

// Reading one row: for TAxisMin, a missing key loads 0, and the stored pattern of 2200000001 is
// replaced by 0. A stored 100 is kept. For CPanOpen, a stored -1 is replaced by -2147483647 rather
// than by the default 0.
const KeyCase kCases[] = {
    {"Display", "DispRate", 100, true, 50, 100, 1000, F(p.dispRate)},
    {"Display", "DispRate", 100, true, 1001, 100, 100, F(p.dispRate)},
    {"Display", "DrawMode", 1, true, 2, 1, 0, F(p.drawMode)},
    {"Display", "Grid", 1, true, -1, 1, 0, F(p.grid)},
    {"Display", "CPanOpen", 0, true, -1, -2147483647, 1, F(p.cPanOpen)},
    {"Display", "AxisPanOpen", 0, true, -5, -2147483647, 7, F(p.axisPanOpen)},
    {"FileLoadSave", "PromptOverwrite", 1, true, 2, 1, 0, F(p.promptOverwrite)},
    {"AxisPanel", "TAxisMin", 0, true, 2200000001LL, 0, 100, U(p.tAxisMin)},
    {"AxisPanel", "TAxisMax", 262, false, 0, 0, 5000, U(p.tAxisMax)},
    {"AxisPanel", "CAxisLinLog", 1, true, 2, 1, 0, F(p.cAxisLinLog)},
    {"AxisPanel", "CAxisMin", 0, false, 0, 0, 7, U(p.cAxisMin)},
    // logarithmic by default: the maximum must lie above the minimum 0
    {"AxisPanel", "CAxisMax", 0xFFFFFFFFLL, true, 0, 0xFFFFFFFFLL, 1, U(p.cAxisMax)},
    {"ControlPanel", "SyncDivider", 1, true, 3, 1, 8, F(p.syncDivider)},
    {"ControlPanel", "SyncTrigMode", 0, true, 2, 0, 1, F(p.syncInput.trigMode)},
    {"ControlPanel", "SyncCFDZeroCross", -20, true, 1, -20, -100, F(p.syncInput.cfdZeroCross)},
    {"ControlPanel", "SyncCFDLevel", -50, true, -1501, -50, 0, F(p.syncInput.cfdLevel)},
    {"ControlPanel", "SyncTrigEdge", 0, true, 2, 0, 1, F(p.syncInput.trigEdge)},
    {"ControlPanel", "SyncTrigLevel", -50, true, 1501, -50, 1500, F(p.syncInput.trigLevel)},
    {"ControlPanel", "InpTrigMode0", 0, true, -1, 0, 1, F(p.inputs[0].trigMode)},
    {"ControlPanel", "InpTrigMode1", 0, true, 2, 0, 1, F(p.inputs[1].trigMode)},
    {"ControlPanel", "InpCFDZeroCross0", -20, true, -101, -20, 0, F(p.inputs[0].cfdZeroCross)},
    {"ControlPanel", "InpCFDZeroCross1", -20, true, 5, -20, -7, F(p.inputs[1].cfdZeroCross)},
    {"ControlPanel", "InpCFDLevel0", -50, true, 1, -50, -1500, F(p.inputs[0].cfdLevel)},
    {"ControlPanel", "InpCFDLevel1", -50, true, -1501, -50, -3, F(p.inputs[1].cfdLevel)},
    {"ControlPanel", "InpTrigEdge0", 0, true, 2, 0, 1, F(p.inputs[0].trigEdge)},
    {"ControlPanel", "InpTrigEdge1", 0, true, -1, 0, 1, F(p.inputs[1].trigEdge)},
    {"ControlPanel", "InpTrigLevel0", -50, true, -1501, -50, -1500, F(p.inputs[0].trigLevel)},
    {"ControlPanel", "InpTrigLevel1", -50, true, 1501, -50, 1500, F(p.inputs[1].trigLevel)},
    {"ControlPanel", "SyncChanOffs", -10000, true, 100000, -10000, -99999, F(p.syncInput.offset)},
    {"ControlPanel", "InpChanOffs0", 0, true, -100000, 0, 99999, F(p.inputs[0].offset)},
    {"ControlPanel", "InpChanOffs1", 0, true, 100000, 0, -5, F(p.inputs[1].offset)},
    {"ControlPanel", "SyncChanTDead", 0, true, 161, 0, 160, F(p.syncInput.deadTime)},
    {"ControlPanel", "InpChanTDead0", 0, true, -1, 0, 160, F(p.inputs[0].deadTime)},
    {"ControlPanel", "InpChanTDead1", 0, true, 200, 0, 3, F(p.inputs[1].deadTime)},
    // out of range gives 0, not the default 1
    {"ControlPanel", "AcqResol", 1, true, 30, 0, 23, F(p.acqResol)},
    {"ControlPanel", "AcqBlock", 0, true, 512, 0, 511, F(p.acqBlock)},
    {"ControlPanel", "AcqOffset", 0, true, 100000, 0, 99999, F(p.acqOffset)},
    {"ControlPanel", "AcqMode", 0, true, 4, 0, 3, F(p.acqMode)},
    {"ControlPanel", "AcqTacq", 1000, true, 0, 1000, 360000000, F(p.acqTacq)},
    {"ControlPanel", "AcqTacq", 1000, true, 360000001, 1000, 1, F(p.acqTacq)},
    {"ControlPanel", "AcqStopAt", 0xFFFFFFFFLL, true, 0, 0xFFFFFFFFLL, 1, U(p.acqStopAt)},
    {"ControlPanel", "AcqRestart", 0, true, 2, 0, 1, F(p.acqRestart)},
    {"ControlPanel", "AcqStopOFlow", 0, true, 2, 0, 1, F(p.acqStopOFlow)},
    {"ControlPanel", "RefClockSource", 0, true, 4, 0, 3, F(p.refClockSource)},
    {"ControlPanel", "TrigOutP", 1000, true, 1677721501, 1000, 1677721500, F(p.trigOutP)},
    {"ControlPanel", "InputHysteresis", 0, true, 2, 0, 1, F(p.inputHysteresis)},
    {"ContMode", "MM1Tacq", 10, true, 65536, 10, 0, F(p.mm1Tacq)},
    {"ContMode", "NoOfBlocks", 1, true, 0, 1, 65535, F(p.noOfBlocks)},
    {"ContMode", "ClockSource", 0, true, 2, 0, 1, F(p.clockSource)},
    // 0 is accepted here, unlike AcqTacq
    {"TTTRMode", "TTTRTacq", 60000, true, 360000001, 60000, 0, F(p.tttrTacq)},
    {"TTTRMode", "TTTRMeasMode", 2, true, 1, 2, 3, F(p.tttrMeasMode)},
    {"TTTRMode", "TTTRSubMode", 0, true, 4, 0, 3, F(p.tttrSubMode)},
    {"TTTRMode", "TTTRMarker1Edge", 1, true, 2, 1, 0, F(p.tttrMarkerEdge[0])},
    {"TTTRMode", "TTTRMarker2Edge", 1, true, -1, 1, 0, F(p.tttrMarkerEdge[1])},
    {"TTTRMode", "TTTRMarker3Edge", 1, true, 2, 1, 0, F(p.tttrMarkerEdge[2])},
    {"TTTRMode", "TTTRMarker4Edge", 1, true, 2, 1, 0, F(p.tttrMarkerEdge[3])},
    {"TTTRMode", "TTTRMarker1Enable", 1, true, 2, 1, 0, F(p.tttrMarkerEnable[0])},
    {"TTTRMode", "TTTRMarker2Enable", 1, true, 2, 1, 0, F(p.tttrMarkerEnable[1])},
    {"TTTRMode", "TTTRMarker3Enable", 1, true, 9, 1, 0, F(p.tttrMarkerEnable[2])},
    {"TTTRMode", "TTTRMarker4Enable", 1, true, 2, 1, 0, F(p.tttrMarkerEnable[3])},
    {"TTTRMode", "TTTRMarkerHoldoff", 0, true, 25501, 0, 25500, F(p.tttrMarkerHoldoff)},
    {"SeqMode", "SeqNCycles", 1, true, 513, 1, 512, F(p.seq.nCycles)},
    {"SeqMode", "SeqNCycles", 1, true, 0, 1, 1, F(p.seq.nCycles)},
    {"SeqMode", "SeqPause", 0, true, 3600001, 0, 3600000, F(p.seq.pause)},
    {"SeqMode", "SeqRunExe", 0, true, 2, 0, 1, F(p.seq.runExecutable)},
    {"SeqMode", "SeqHideWnd", 0, true, 2, 0, 1, F(p.seq.hideWindow)},
    {"SeqMode", "SeqP2Value", 0, true, -5, 0, 2147483647, F(p.seq.p2Value)},
    {"TTTRFiltered", "IniStrTTTRFiltUseMask0", 0xFFFFFFFFLL, false, 0, 0, 0x12345678,
     F(static_cast<int64_t>(p.filtUseMask & 0xFFFFFFFFu))},
    {"TTTRFiltered", "IniStrTTTRFiltUseMask1", 0xFFFFFFFFLL, false, 0, 0, 0x9ABCDEF0LL,
     F(static_cast<int64_t>(p.filtUseMask >> 32))},
    {"TTTRFiltered", "IniStrTTTRFiltPassMask0", 0, false, 0, 0, 0xFFFFFFFFLL,
     F(static_cast<int64_t>(p.filtPassMask & 0xFFFFFFFFu))},
    {"TTTRFiltered", "IniStrTTTRFiltPassMask1", 0, false, 0, 0, 0x80000000LL,
     F(static_cast<int64_t>(p.filtPassMask >> 32))},
    {"TTTRFiltered", "IniStrTTTRFiltUseSync", 0, true, 2, 0, 1, F(p.filtUseSync)},
    {"TTTRFiltered", "IniStrTTTRFiltPassSync", 0, true, 2, 0, 1, F(p.filtPassSync)},
    {"TTTRFiltered", "IniStrTTTRFiltInvertedLogic", 0, true, 2, 0, 1, F(p.filtInvertedLogic)},
    {"TTTRFiltered", "IniStrTTTRFiltEnableFilter", 1, true, 2, 1, 0, F(p.filtEnableFilter)},
    {"TTTRFiltered", "IniStrTTTRFiltTimeRange", 1000, true, 160001, 1000, 160000,
     F(p.filtTimeRange)},
    {"TTTRFiltered", "IniStrTTTRFiltMatchCount", 1, true, 7, 1, 6, F(p.filtMatchCount)},
    {"TTTRFiltered", "IniStrTTTRFiltMatchCount", 1, true, 0, 1, 6, F(p.filtMatchCount)},
    {"Warnings", "WarningsMask", 0xFFFFFFFFLL, false, 0, 0, 0x0000F00F, U(p.warningsMask)},
};

#undef F
#undef U

// One model for the whole table (its buffers are large); each check loads the
// settings again from a store that holds at most the one key.
class ProfileKeyDefaults : public ::testing::TestWithParam<KeyCase> {
  protected:
    // Runs once for the whole table. The store and environment are created before the model,
    // because the model is built from TestServices over both.
    static void SetUpTestSuite() {
        profile = std::make_unique<MemoryProfileStore>();
        environment = std::make_unique<FakeEnvironment>();
        model = std::make_unique<CHistogram>(TestServices(*profile, *environment));
    }
    // Released in reverse creation order, so the model goes before the store and environment it
    // was built from.
    static void TearDownTestSuite() {
        model.reset();
        environment.reset();
        profile.reset();
    }
    // Empties the store and optionally writes the single key as its 32-bit pattern. It then clears
    // m_profile so that a value left by the previous row cannot pass as loaded, runs LoadSettings
    // and returns the chosen field. When store is false, value is ignored.
    int64_t LoadWith(const KeyCase& c, bool store, int64_t value) {
        profile->Clear();
        if (store) profile->WriteProfileInt(c.section, c.key, Pattern(value));
        model->m_profile = ProfileSettings{};
        model->LoadSettings();
        return c.field(model->m_profile);
    }

    // Static, so every instantiated row shares one model and one store; the definitions follow the
    // class.
    static std::unique_ptr<MemoryProfileStore> profile;
    static std::unique_ptr<FakeEnvironment> environment;
    static std::unique_ptr<CHistogram> model;
};

std::unique_ptr<MemoryProfileStore> ProfileKeyDefaults::profile;
std::unique_ptr<FakeEnvironment> ProfileKeyDefaults::environment;
std::unique_ptr<CHistogram> ProfileKeyDefaults::model;

// Up to three loads per row, each from a store that holds only this key: missing, then out of
// range if the row has one, then accepted.
TEST_P(ProfileKeyDefaults, MissingOutOfRangeAndAccepted) {
    const KeyCase& c = GetParam();
    // The 0 is unused, because nothing is written when store is false.
    EXPECT_EQ(c.defaultValue, LoadWith(c, false, 0)) << c.key << " missing";
    if (c.hasBad) {
        EXPECT_EQ(c.replacement, LoadWith(c, true, c.bad)) << c.key << " = " << c.bad;
    }
    EXPECT_EQ(c.good, LoadWith(c, true, c.good)) << c.key << " = " << c.good;
}

// ValuesIn makes one test instance per table row, so duplicate keys with different bad values run
// as separate instances.
INSTANTIATE_TEST_SUITE_P(AllKeys, ProfileKeyDefaults, ::testing::ValuesIn(kCases));

// No LoadSettings call here: the constructor alone fills m_profile. A string "500" is in range for
// DispRate, yet the integer read still gives the default 100, since string and integer entries are
// kept apart.
TEST(ProfileKeyDefaults, TextValueWhereAnIntegerBelongsGivesTheDefault) {
    MemoryProfileStore profile;
    profile.WriteProfileString("Display", "DispRate", "500");
    FakeEnvironment environment;
    CHistogram model(TestServices(profile, environment));
    EXPECT_EQ(100, model.m_profile.dispRate);
}

// Loading from a store with no entries at all: the window placement stays zero, the sequencer
// texts stay empty and both last-path folders come from the fake environment's Documents folder.
TEST(ProfileKeyDefaults, EmptyProfileGivesSystemPlacementAndEmptySequencerTexts) {
    MemoryProfileStore profile;
    FakeEnvironment environment;
    CHistogram model(TestServices(profile, environment));
    EXPECT_EQ(0, MainWindowPlacement.left);
    EXPECT_EQ(0, MainWindowPlacement.top);
    EXPECT_EQ(0, MainWindowPlacement.width);
    EXPECT_EQ(0, MainWindowPlacement.height);
    EXPECT_EQ("", model.m_profile.seq.executablePath);
    EXPECT_EQ("", model.m_profile.seq.p2Name);
    EXPECT_EQ("", model.m_profile.seq.p3Unit);
    // no stored folders: all three become the Documents folder
    EXPECT_EQ(environment.documents, model.m_profile.lastPath);
    EXPECT_EQ(environment.documents, model.m_profile.lastPathTTTRMode);
    // Nothing in loading changes the working directory.
    EXPECT_TRUE(environment.workingDirectories.empty());
    // The virtual screen width is expected to come out as 1920 with an empty store.
    EXPECT_EQ(1920, model.m_virtualScreen.width);
    EXPECT_EQ(0u, profile.WriteLog().size());  // loading writes nothing
}

}  // namespace
