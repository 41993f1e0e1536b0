// Rules of loading beyond the single-key ranges: the axes (with the mended spans),
// the main window, the folders and the bounded texts.
#include "settings_rules.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "fake_environment.h"

namespace {

// -1 cannot collide with a stored value: the largest stored case, 0xFFFFFFFF, is held as
// 4294967295 in int64_t.
constexpr int64_t kMissing = -1;  // key not stored

// One load of the axis keys: the stored values, or kMissing for a key left out, and the four
// bounds expected after loading.
struct AxisCase {
    const char* what;
    int64_t linLog, tMin, tMax, cMin, cMax;  // stored values or kMissing
    uint32_t expectTMin, expectTMax, expectCMin, expectCMax;
};

class AxisRules : public ::testing::TestWithParam<AxisCase> {};

// Stores the case's keys, builds a model from that profile, and checks both the expected bounds
// and the span rules that any loaded axis must keep.
TEST_P(AxisRules, LoadedAxesHaveASpan) {
    const AxisCase& c = GetParam();
    MemoryProfileStore profile;
    // Stored values pass through uint32_t to int, so a value above the int range such as
    // 3,000,000,000 is written as its bit pattern and must be read back unsigned.
    auto put = [&](const char* key, int64_t v) {
        if (v != kMissing)
            profile.WriteProfileInt("AxisPanel", key, static_cast<int>(static_cast<uint32_t>(v)));
    };
    put("CAxisLinLog", c.linLog);
    put("TAxisMin", c.tMin);
    put("TAxisMax", c.tMax);
    put("CAxisMin", c.cMin);
    put("CAxisMax", c.cMax);
    FakeEnvironment environment;
    CHistogram model(TestServices(profile, environment));
    const ProfileSettings& p = model.m_profile;
    EXPECT_EQ(c.expectTMin, p.tAxisMin) << c.what;
    EXPECT_EQ(c.expectTMax, p.tAxisMax) << c.what;
    EXPECT_EQ(c.expectCMin, p.cAxisMin) << c.what;
    EXPECT_EQ(c.expectCMax, p.cAxisMax) << c.what;
    // The time axis always has a positive span and never goes past 2,200,000,000 ns.
    EXPECT_LT(p.tAxisMin, p.tAxisMax) << c.what;
    EXPECT_LE(p.tAxisMax, 2200000000u) << c.what;
    // A log count axis needs min below max; a linear one may have min equal to max.
    if (p.cAxisLinLog) {
        EXPECT_LT(p.cAxisMin, p.cAxisMax) << c.what;
    } else {
        EXPECT_LE(p.cAxisMin, p.cAxisMax) << c.what;  // a linear axis may have no span
    }
    // The model takes the time axis as loaded.
    CHistogram::SetFirstResetPending(true);
    model.ResetForNewDocument();
    EXPECT_EQ(model.m_display.timeAxisFrom, p.tAxisMin) << c.what;
    EXPECT_EQ(model.m_display.timeAxisTo, p.tAxisMax) << c.what;
}

// Worked cases: max 100 below min 500 becomes 501; a max over the cap gives 2,199,999,999 to
// 2,200,000,000; a min over the cap falls back to the defaults 0 to 262; a min of 2,147,483,647
// gets a max of 2,147,483,648 without wrapping through int; on a log axis an equal or missing
// count max becomes 0xFFFFFFFF, and a min already at the top is lowered to 0xFFFFFFFE.
INSTANTIATE_TEST_SUITE_P(
    Table, AxisRules,
    ::testing::Values(
        AxisCase{"defaults", kMissing, kMissing, kMissing, kMissing, kMissing, 0, 262, 0,
                 0xFFFFFFFFu},
        AxisCase{"max below min", kMissing, 500, 100, kMissing, kMissing, 500, 501, 0, 0xFFFFFFFFu},
        // the axis reaches 2,200,000,000 ns, beyond the range of int
        AxisCase{"max above the cap", kMissing, kMissing, 3000000000LL, kMissing, kMissing,
                 2199999999u, 2200000000u, 0, 0xFFFFFFFFu},
        AxisCase{"max at the cap", kMissing, 5, 2200000000LL, kMissing, kMissing, 5, 2200000000u, 0,
                 0xFFFFFFFFu},
        AxisCase{"min at the cap", kMissing, 2200000000LL, kMissing, kMissing, kMissing,
                 2199999999u, 2200000000u, 0, 0xFFFFFFFFu},
        AxisCase{"min above the cap", kMissing, 2200000001LL, kMissing, kMissing, kMissing, 0, 262,
                 0, 0xFFFFFFFFu},
        AxisCase{"min beyond int", kMissing, 2147483647LL, kMissing, kMissing, kMissing,
                 2147483647u, 2147483648u, 0, 0xFFFFFFFFu},
        AxisCase{"equal time bounds", kMissing, 300, 300, kMissing, kMissing, 300, 301, 0,
                 0xFFFFFFFFu},
        AxisCase{"equal time bounds at the cap", kMissing, 2200000000LL, 2200000000LL, kMissing,
                 kMissing, 2199999999u, 2200000000u, 0, 0xFFFFFFFFu},
        AxisCase{"log, equal count bounds", 1, kMissing, kMissing, 10, 10, 0, 262, 10, 0xFFFFFFFFu},
        // accepted by the linear rule and kept: the drawing copes with a zero span
        AxisCase{"linear, equal count bounds", 0, kMissing, kMissing, 10, 10, 0, 262, 10, 10},
        AxisCase{"linear, maximum 0", 0, kMissing, kMissing, 0, 0, 0, 262, 0, 0},
        AxisCase{"linear, both at the top", 0, kMissing, kMissing, 0xFFFFFFFFLL, 0xFFFFFFFFLL, 0,
                 262, 0xFFFFFFFFu, 0xFFFFFFFFu},
        AxisCase{"linear, proper range", 0, kMissing, kMissing, 5, 100, 0, 262, 5, 100},
        AxisCase{"linear, max below min", 0, kMissing, kMissing, 100, 5, 0, 262, 100, 0xFFFFFFFFu},
        AxisCase{"log, minimum at the top", 1, kMissing, kMissing, 0xFFFFFFFFLL, kMissing, 0, 262,
                 0xFFFFFFFEu, 0xFFFFFFFFu}));

// The stored X2 and Y2 are read as width and height, as the kept case 1909, 1069, 1920, 1080
// shows.
struct WindowCase {
    const char* what;
    int x1, y1, x2, y2;  // stored
    WindowPlacement expected;
};

class WindowRules : public ::testing::TestWithParam<WindowCase> {};

// Each case builds a model from the stored placement and checks the resulting process-wide
// MainWindowPlacement.
TEST_P(WindowRules, AgainstTheVirtualScreen) {
    const WindowCase& c = GetParam();
    MemoryProfileStore profile;
    profile.WriteProfileInt("Display", "WindowX1", c.x1);
    profile.WriteProfileInt("Display", "WindowY1", c.y1);
    profile.WriteProfileInt("Display", "WindowX2", c.x2);
    profile.WriteProfileInt("Display", "WindowY2", c.y2);
    FakeEnvironment environment;  // 1920 x 1080
    CHistogram model(TestServices(profile, environment));
    EXPECT_EQ(c.expected.left, MainWindowPlacement.left) << c.what;
    EXPECT_EQ(c.expected.top, MainWindowPlacement.top) << c.what;
    EXPECT_EQ(c.expected.width, MainWindowPlacement.width) << c.what;
    EXPECT_EQ(c.expected.height, MainWindowPlacement.height) << c.what;
}

// Against 1920 x 1080: a left of 1910 or more (width - 10) becomes 0 while 1909 is kept; the same
// holds for top at 1070; a width over 1920 or below zero becomes 1920 and a height of 1081 becomes
// 1080; zero height gives all zeros.
INSTANTIATE_TEST_SUITE_P(
    Table, WindowRules,
    ::testing::Values(WindowCase{"kept", 1909, 1069, 1920, 1080, {1909, 1069, 1920, 1080}},
                      WindowCase{"left at width - 10", 1910, 5, 800, 600, {0, 5, 800, 600}},
                      WindowCase{"top at height - 10", 5, 1070, 800, 600, {5, 0, 800, 600}},
                      WindowCase{"negative left", -5, 5, 800, 600, {0, 5, 800, 600}},
                      WindowCase{"too wide", 5, 5, 2000, 1081, {5, 5, 1920, 1080}},
                      WindowCase{"negative width", 5, 5, -1, 600, {5, 5, 1920, 600}},
                      // a window without height would be invisible: system placement
                      WindowCase{"zero height", 100, 100, 800, 0, {0, 0, 0, 0}},
                      WindowCase{"all zero", 0, 0, 0, 0, {0, 0, 0, 0}}));

// LastPath exists once lower-cased and is kept; the continuous-mode folder does not exist and
// becomes the Documents folder; the TTTR folder exists and is kept.
TEST(FolderRule, ExistingFolderIsLowerCasedAndBecomesTheWorkingDirectory) {
    MemoryProfileStore profile;
    profile.WriteProfileString("FileLoadSave", "LastPath", "D:\\Data\\Run1");
    profile.WriteProfileString("FileLoadSave", "LastPathContMode", "D:\\Gone");
    profile.WriteProfileString("FileLoadSave", "LastPathTTTRMode", "E:\\TTTR");
    FakeEnvironment environment;
    environment.existingFolders = {"d:\\data\\run1", "e:\\tttr"};
    CHistogram model(TestServices(profile, environment));
    EXPECT_EQ("d:\\data\\run1", model.m_profile.lastPath);
    EXPECT_EQ(environment.documents, model.m_profile.lastPathContMode);
    EXPECT_EQ("e:\\tttr", model.m_profile.lastPathTTTRMode);
    // the last existing folder of the three stays the working directory
    ASSERT_EQ(2u, environment.workingDirectories.size());
    EXPECT_EQ("d:\\data\\run1", environment.workingDirectories[0]);
    EXPECT_EQ("e:\\tttr", environment.workingDirectories[1]);
}

// With no Documents folder the default data folder is empty, whether the stored folder is missing
// or empty.
TEST(FolderRule, NoDocumentsFolderGivesEmptyText) {
    FakeEnvironment environment;
    environment.documents = "";
    EXPECT_EQ("", GetDefaultDataFolder("c:\\missing", environment));
    EXPECT_EQ("", GetDefaultDataFolder("", environment));
}

// Each stored text is longer than its limit; the 256-character unit shows that the name limit is
// below 256.
TEST(BoundedTexts, LongProfileTextsAreCut) {
    MemoryProfileStore profile;
    const std::string longFolder = "c:\\" + std::string(400, 'f');
    profile.WriteProfileString("FileLoadSave", "LastPath", longFolder.c_str());
    profile.WriteProfileString("SeqMode", "SeqPath", ("C:\\" + std::string(5000, 'P')).c_str());
    profile.WriteProfileString("SeqMode", "SeqP2Name", std::string(300, 'n').c_str());
    profile.WriteProfileString("SeqMode", "SeqP3Unit", std::string(256, 'u').c_str());
    FakeEnvironment environment;
    // The folder is cut before its existence check, so only the cut text needs to exist.
    const std::string cutFolder = longFolder.substr(0, kMaxProfileFolderLength);
    environment.existingFolders = {cutFolder};
    environment.documents = std::string(600, 'd');
    CHistogram model(TestServices(profile, environment));
    const ProfileSettings& p = model.m_profile;
    EXPECT_EQ(cutFolder, p.lastPath);
    // The 600-character Documents folder, taken because the continuous-mode folder is not stored,
    // is cut to the same folder limit.
    EXPECT_EQ(kMaxProfileFolderLength, p.lastPathContMode.size());  // the cut Documents folder
    EXPECT_EQ(kMaxProfileExePathLength, p.seq.executablePath.size());
    EXPECT_EQ("c:\\ppp", p.seq.executablePath.substr(0, 6));  // lower case, no folder check
    EXPECT_EQ(kMaxProfileNameLength, p.seq.p2Name.size());
    EXPECT_EQ(kMaxProfileNameLength, p.seq.p3Unit.size());
}

// The sequencer path is lower-cased but never checked as a folder, and it does not change the
// working directory.
TEST(BoundedTexts, SequencerPathIsLowerCasedWithoutCheck) {
    MemoryProfileStore profile;
    profile.WriteProfileString("SeqMode", "SeqPath", "C:\\Tools\\Step.EXE");
    profile.WriteProfileString("SeqMode", "SeqP2Name", "Temperature");
    FakeEnvironment environment;
    CHistogram model(TestServices(profile, environment));
    EXPECT_EQ("c:\\tools\\step.exe", model.m_profile.seq.executablePath);
    EXPECT_EQ("Temperature", model.m_profile.seq.p2Name);  // names keep their case
    EXPECT_TRUE(environment.workingDirectories.empty());
}

// Traces 0 to 6 set bits 0 to 6 and any shown trace from 7 up sets bit 7: trace 3 gives 0x08,
// trace 12 gives 0x80, together 0x88; all traces give 0xFF and none give 0.
TEST(CurveShow, TracesSevenToFifteenShareBitSeven) {
    TraceMapEntry map[kDisplayTraces] = {};
    EXPECT_EQ(0, BuildCurveShow(map));
    map[3].shown = 1;
    map[12].shown = 1;
    EXPECT_EQ(0x88, BuildCurveShow(map));
    for (auto& e : map) e.shown = 1;
    EXPECT_EQ(0xFF, BuildCurveShow(map));
}

}  // namespace
