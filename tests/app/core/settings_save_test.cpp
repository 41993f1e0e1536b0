// Saving the settings: the round trip through the store, the order of the writes,
// the stop at the first failing write and the conditional keys.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "fake_environment.h"
#include "settings_roundtrip_support.h"

namespace {

// Each test gets its own store, environment and document. Every model built by NewModel shares
// them, so a model built after a save reads what the earlier one wrote.
class SettingsSave : public ::testing::Test {
  protected:
    void SetUp() override {
        // Every folder the round-trip settings name is made to exist in the fake environment
        // before any model is built.
        for (const char* folder : kRoundTripFolders) environment.existingFolders.insert(folder);
        environment.hasActiveWindow = true;
        // The save takes the window placement from this rectangle: left 100, width 1100 - 100 =
        // 1000 and height 850 - 50 = 800, as the round-trip test checks.
        environment.activeWindow = WindowRect{100, 50, 1100, 850};
        document.path = kRoundTripDocument;
    }
    // The model is pointed at the fixture's document after construction. SaveSettings reads that
    // document's path for LastPath, and a test may change the path or null the pointer later.
    std::unique_ptr<CHistogram> NewModel() {
        auto model = std::make_unique<CHistogram>(TestServices(profile, environment));
        model->m_pDocument = &document;
        return model;
    }

    MemoryProfileStore profile;
    FakeEnvironment environment;
    FakeDocument document;
};

TEST_F(SettingsSave, RoundTripReproducesEveryValue) {
    auto saver = NewModel();
    FillDistinctSettings(*saver);
    // SaveSettings returns 1 when every write succeeded and 0 once one fails.
    ASSERT_EQ(1, saver->SaveSettings());
    // LastPath is the document path cut at its last backslash, the rule that
    // LastPathOnlyWithADocumentPath traces.
    EXPECT_EQ("e:\\data\\run1", saver->m_profile.lastPath);
    EXPECT_EQ(100, saver->m_profile.windowLeft);
    EXPECT_EQ(1000, saver->m_profile.windowWidth);
    EXPECT_EQ(800, saver->m_profile.windowHeight);

    // The class-wide first-reset flag is set before the loader is built; the trace-map fixture
    // does the same before each model.
    CHistogram::SetFirstResetPending(true);
    auto loader = NewModel();
    // Construction alone reads the store, so the loader's profile already equals the saver's
    // before any reset.
    ExpectSameProfile(saver->m_profile, loader->m_profile);
    // The reset carries the loaded profile into the live settings, which are then compared with
    // the saver's.
    loader->ResetForNewDocument();
    ExpectSameLiveSettings(*saver, *loader);
    EXPECT_EQ(0, loader->m_meas.curBlock);  // the stored block is not used by the reset
    // The stored block value stays in the profile even though the live block is 0.
    EXPECT_EQ(300, loader->m_profile.acqBlock);
}

// Masks and unsigned counts pass through the int-only store as bit patterns: 0x89ABCDEF has its
// top bit set, so it reads back as a negative int with the same bits.
TEST_F(SettingsSave, FloatsAndMasksAreStoredAsBitPatterns) {
    auto model = NewModel();
    FillDistinctSettings(*model);
    ASSERT_EQ(1, model->SaveSettings());
    EXPECT_EQ(static_cast<int>(0x89ABCDEFu),
              profile.GetProfileInt("TTTRFiltered", "IniStrTTTRFiltUseMask0", 0));
    EXPECT_EQ(0x01234567, profile.GetProfileInt("TTTRFiltered", "IniStrTTTRFiltUseMask1", 0));
    // All 32 bits set is stored as -1 under the same rule.
    model->m_meas.stopCount = 0xFFFFFFFFu;
    ASSERT_EQ(1, model->SaveSettings());
    EXPECT_EQ(-1, profile.GetProfileInt("ControlPanel", "AcqStopAt", 0));
}

// A default model with an active window and a document path writes 96 keys: the 26 listed first,
// 14 channel keys, 11 acquisition keys, 25 mode and sequence keys, 10 filter keys, CurveShow, 8
// MapTo keys and WarningsMask.
TEST_F(SettingsSave, WritesEveryKeyInOrder) {
    auto model = NewModel();
    // Clearing the log leaves only the writes of this save in it.
    profile.ClearWriteLog();
    ASSERT_EQ(1, model->SaveSettings());
    std::vector<std::string> expected = {"Display\\DispRate",
                                         "Display\\Grid",
                                         "Display\\DrawMode",
                                         "Display\\WindowX1",
                                         "Display\\WindowX2",
                                         "Display\\WindowY1",
                                         "Display\\WindowY2",
                                         "Display\\CPanOpen",
                                         "Display\\AxisPanOpen",
                                         "FileLoadSave\\LastPath",
                                         "FileLoadSave\\PromptOverwrite",
                                         "FileLoadSave\\LastPathContMode",
                                         "FileLoadSave\\LastPathTTTRMode",
                                         "AxisPanel\\TAxisMin",
                                         "AxisPanel\\TAxisMax",
                                         "AxisPanel\\CAxisMin",
                                         "AxisPanel\\CAxisMax",
                                         "AxisPanel\\CAxisLinLog",
                                         "ControlPanel\\SyncDivider",
                                         "ControlPanel\\SyncTrigMode",
                                         "ControlPanel\\SyncTrigEdge",
                                         "ControlPanel\\SyncTrigLevel",
                                         "ControlPanel\\SyncCFDZeroCross",
                                         "ControlPanel\\SyncCFDLevel",
                                         "ControlPanel\\SyncChanOffs",
                                         "ControlPanel\\SyncChanTDead"};
    // All seven of channel 0's fields come before any of channel 1's.
    for (const char* ch : {"0", "1"}) {
        for (const char* base : {"InpTrigMode", "InpTrigEdge", "InpTrigLevel", "InpCFDZeroCross",
                                 "InpCFDLevel", "InpChanOffs", "InpChanTDead"}) {
            expected.push_back(std::string("ControlPanel\\") + base + ch);
        }
    }
    for (const char* key :
         {"AcqResol", "AcqBlock", "AcqOffset", "AcqMode", "AcqTacq", "AcqStopAt", "AcqRestart",
          "AcqStopOFlow", "RefClockSource", "TrigOutP", "InputHysteresis"}) {
        expected.push_back(std::string("ControlPanel\\") + key);
    }
    for (const char* key : {"ContMode\\MM1Tacq",           "ContMode\\NoOfBlocks",
                            "ContMode\\ClockSource",       "TTTRMode\\TTTRTacq",
                            "TTTRMode\\TTTRMeasMode",      "TTTRMode\\TTTRSubMode",
                            "TTTRMode\\TTTRMarker1Edge",   "TTTRMode\\TTTRMarker2Edge",
                            "TTTRMode\\TTTRMarker3Edge",   "TTTRMode\\TTTRMarker4Edge",
                            "TTTRMode\\TTTRMarker1Enable", "TTTRMode\\TTTRMarker2Enable",
                            "TTTRMode\\TTTRMarker3Enable", "TTTRMode\\TTTRMarker4Enable",
                            "TTTRMode\\TTTRMarkerHoldoff", "SeqMode\\SeqNCycles",
                            "SeqMode\\SeqPause",           "SeqMode\\SeqPath",
                            "SeqMode\\SeqRunExe",          "SeqMode\\SeqHideWnd",
                            "SeqMode\\SeqP2Value",         "SeqMode\\SeqP2Name",
                            "SeqMode\\SeqP2Unit",          "SeqMode\\SeqP3Name",
                            "SeqMode\\SeqP3Unit"}) {
        expected.push_back(key);
    }
    for (const char* key : {"UseMask0", "UseMask1", "PassMask0", "PassMask1", "UseSync", "PassSync",
                            "InvertedLogic", "EnableFilter", "TimeRange", "MatchCount"}) {
        expected.push_back(std::string("TTTRFiltered\\IniStrTTTRFilt") + key);
    }
    expected.push_back("TraceMap\\CurveShow");
    // Only the first eight traces have a MapTo key; trace 8 onward are never written, as the
    // CurveShow test also checks.
    for (int i = 0; i < 8; ++i) expected.push_back("TraceMap\\Curve" + std::to_string(i) + "MapTo");
    expected.push_back("Warnings\\WarningsMask");
    // The log is compared as one sequence, so a reordered, extra or missing write fails the test.
    EXPECT_EQ(expected, profile.WriteLog());
}

// FailWritesAfter(n) lets the first n writes succeed, and the save must stop at the failing one,
// so both the log and the stored keys hold exactly n entries. With 0 the first write, DispRate,
// fails; with 95 only the last of the 96 keys is left unwritten.
TEST_F(SettingsSave, FirstFailingWriteEndsTheSave) {
    for (int allowed : {0, 1, 17, 95}) {
        SCOPED_TRACE(allowed);
        // Each value gets a fresh failing store, so no writes carry over between rounds.
        MemoryProfileStore failing;
        failing.FailWritesAfter(allowed);
        ModelServices services = TestServices(failing, environment);
        CHistogram other(services);
        other.m_pDocument = &document;
        FillDistinctSettings(other);
        EXPECT_EQ(0, other.SaveSettings());
        EXPECT_EQ(static_cast<std::size_t>(allowed), failing.WriteLog().size());
        EXPECT_EQ(static_cast<std::size_t>(allowed), failing.Size());
    }
}

// LastPath is written only when there is a document with a non-empty path; otherwise the value
// stored earlier stays.
TEST_F(SettingsSave, LastPathOnlyWithADocumentPath) {
    profile.WriteProfileString("FileLoadSave", "LastPath", "c:\\kept");
    auto model = NewModel();
    document.path = "";
    ASSERT_EQ(1, model->SaveSettings());
    EXPECT_EQ("c:\\kept", profile.GetProfileString("FileLoadSave", "LastPath", ""));
    model->m_pDocument = nullptr;
    ASSERT_EQ(1, model->SaveSettings());
    EXPECT_EQ("c:\\kept", profile.GetProfileString("FileLoadSave", "LastPath", ""));
    model->m_pDocument = &document;
    // A path with no backslash still writes LastPath, as an empty string; the "x" default is not
    // returned, so the key exists.
    document.path = "nobackslash.bhu";
    ASSERT_EQ(1, model->SaveSettings());
    EXPECT_EQ("", profile.GetProfileString("FileLoadSave", "LastPath", "x"));
    // The path is cut at its last backslash, so "C:\\Data\\Deep\\x.bhu" gives "C:\\Data\\Deep".
    document.path = "C:\\Data\\Deep\\x.bhu";
    ASSERT_EQ(1, model->SaveSettings());
    EXPECT_EQ("C:\\Data\\Deep", profile.GetProfileString("FileLoadSave", "LastPath", ""));
}

// Keys with a save rule are skipped rather than written with an odd value, so whatever the store
// held before survives.
TEST_F(SettingsSave, ConditionalKeysKeepTheirStoredValues) {
    profile.WriteProfileInt("TTTRMode", "TTTRTacq", 4242);
    profile.WriteProfileInt("TTTRMode", "TTTRMarker2Edge", 0);
    profile.WriteProfileInt("ContMode", "NoOfBlocks", 9);
    profile.WriteProfileInt("Display", "WindowX1", 33);
    auto model = NewModel();
    model->m_profile.tttrTacq = 0;  // not written
    // A negative marker edge is not written either, so the stored 0 stays; reading it with a
    // default of 7 shows the key still exists.
    model->m_profile.tttrMarkerEdge[1] = -1;
    // A negative block count is skipped the same way, leaving the stored 9.
    model->m_profile.noOfBlocks = -3;
    environment.hasActiveWindow = false;  // no window: the placement stays
    ASSERT_EQ(1, model->SaveSettings());
    EXPECT_EQ(4242, profile.GetProfileInt("TTTRMode", "TTTRTacq", 0));
    EXPECT_EQ(0, profile.GetProfileInt("TTTRMode", "TTTRMarker2Edge", 7));
    EXPECT_EQ(9, profile.GetProfileInt("ContMode", "NoOfBlocks", 0));
    EXPECT_EQ(33, profile.GetProfileInt("Display", "WindowX1", 0));
    // WindowY2 was never stored, and without a window the save does not create it.
    EXPECT_FALSE(profile.Contains("Display", "WindowY2"));
}

// A zero written by hand loads as zero and is not swapped for a default, even though a save never
// writes zero.
TEST_F(SettingsSave, StoredZeroTacqLoadsAsZero) {
    profile.WriteProfileInt("TTTRMode", "TTTRTacq", 0);
    EXPECT_EQ(0, NewModel()->m_profile.tttrTacq);
}

// These flags are saved as one bit: 3 saves as 1 and 2 saves as 0. CurveShow is built from the
// trace map's shown flags and is also copied back into m_profile.curveShow.
TEST_F(SettingsSave, FlagsAreMaskedAndCurveShowFollowsTheTraceMap) {
    auto model = NewModel();
    model->m_profile.seq.runExecutable = 3;
    model->m_profile.seq.hideWindow = 2;
    for (int i = 0; i < kDisplayTraces; ++i)
        model->m_display.traceMap[i] = TraceMapEntry{i + 100, 0};
    model->m_display.traceMap[3].shown = 1;
    model->m_display.traceMap[12].shown = 1;
    ASSERT_EQ(1, model->SaveSettings());
    EXPECT_EQ(1, profile.GetProfileInt("SeqMode", "SeqRunExe", -1));
    EXPECT_EQ(0, profile.GetProfileInt("SeqMode", "SeqHideWnd", -1));
    EXPECT_EQ(0x88, profile.GetProfileInt("TraceMap", "CurveShow", -1));
    EXPECT_EQ(0x88, model->m_profile.curveShow);
    // Curve7MapTo holds trace 7's block, 7 + 100.
    EXPECT_EQ(107, profile.GetProfileInt("TraceMap", "Curve7MapTo", -1));
    EXPECT_FALSE(profile.Contains("TraceMap", "Curve8MapTo"));
}

// A stored -1 for CPanOpen does not load as -1 but as 0x80000001, a non-zero marker.
TEST_F(SettingsSave, NegativePanelFlagLoadsAsNotStoredMarker) {
    profile.WriteProfileInt("Display", "CPanOpen", -1);
    auto model = NewModel();
    EXPECT_EQ(static_cast<int>(0x80000001u), model->m_profile.cPanOpen);
    EXPECT_NE(0, model->m_profile.cPanOpen);  // counts as open where tested for non-zero
}

}  // namespace
