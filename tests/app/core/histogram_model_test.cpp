// Construction, reset, display accessors and count buffers of the data model.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>

#include "fake_environment.h"
#include "process_globals.h"
#include "stop_reason.h"

namespace {

// NewModel's hooks are captureless lambdas, so they report through these file-level values.
// g_profileSeenByOpen is overwritten by each open.
int g_openCalls = 0;
int g_applyCalls = 0;
int g_profileSeenByOpen = 0;

class HistogramModel : public ::testing::Test {
  protected:
    void SetUp() override {
        g_openCalls = g_applyCalls = 0;
        // The first-reset flag is static across all models. Setting it here makes each test's
        // first ResetForNewDocument the one that copies the profile, whatever order the tests run
        // in.
        CHistogram::SetFirstResetPending(true);
    }
    std::unique_ptr<CHistogram> NewModel() {
        // TestServices ties the model to this test's profile store and environment. Both hardware
        // hooks are then replaced, so nothing touches an instrument and every call is counted.
        ModelServices services = TestServices(profile, environment);
        services.openHardware = [](CHistogram& m) {
            ++g_openCalls;
            // This records the profile value at the moment of opening, so the test can show that
            // loading came first.
            g_profileSeenByOpen = m.m_profile.dispRate;
        };
        services.applySettingsToHardware = [](CHistogram&) { ++g_applyCalls; };
        return std::make_unique<CHistogram>(services);
    }

    MemoryProfileStore profile;
    FakeEnvironment environment;
};

TEST_F(HistogramModel, ConstructionSetsTablesColoursAndProfileValues) {
    // These values are written before construction so that construction reads them.
    profile.WriteProfileInt("ControlPanel", "RefClockSource", 2);
    profile.WriteProfileInt("ControlPanel", "TrigOutP", 5000);
    profile.WriteProfileInt("Display", "DispRate", 400);
    auto model = NewModel();
    EXPECT_EQ(1, g_openCalls);
    EXPECT_EQ(400, g_profileSeenByOpen);  // settings were loaded before opening
    EXPECT_EQ(0, g_applyCalls);
    // Entry k of the resolution table must be 2 to the power k, for example entry 3 is 8.
    for (int k = 0; k < kResolutionSteps; ++k) {
        EXPECT_DOUBLE_EQ(static_cast<double>(1u << k), model->m_instrument.resolutionTable[k]) << k;
    }
    EXPECT_EQ(23, model->m_instrument.numBinningSteps);
    EXPECT_EQ(65536, model->m_instrument.histLen);
    EXPECT_EQ(0, model->m_instrument.numInputChannels);
    EXPECT_EQ(0, model->m_instrument.hardwareActive);
    EXPECT_EQ(0, model->m_instrument.trigOutAlways);
    EXPECT_EQ(0, model->m_instrument.trigOutWhileMeasuring);
    EXPECT_EQ(2, model->m_instrument.refClockSource);
    EXPECT_EQ(5000, model->m_hw.triggerOutputPeriod);
    // These are the default trace colours, compared as raw values.
    const uint32_t colours[kDisplayTraces] = {
        0x640000, 0x0000E6, 0x00C800, 0xFF281E, 0x008CF0, 0xF000F0, 0xDCDC00, 0x000096,
        0x00C8C8, 0x005A00, 0x780078, 0x966400, 0x6450FA, 0x003C46, 0xAA7878, 0x1E0046};
    for (int i = 0; i < kDisplayTraces; ++i)
        EXPECT_EQ(colours[i], model->m_display.traceColors[i]) << i;
    // Sampling every 37th block shows that no count buffer exists before AllocateCountBuffer is
    // called.
    for (int b = 0; b < kCurveBlocks; b += 37) EXPECT_EQ(nullptr, model->CountBuffer(b));
    EXPECT_EQ(0, model->GetDisplayFirst(15));
    EXPECT_EQ(0, model->GetDisplayEnd(15));
    // The display buffer exists from construction and is zeroed up to its last index, 65535.
    EXPECT_EQ(0, model->DisplayBuffer(7).counts[65535]);
    EXPECT_EQ(kCurveBlocks, static_cast<int>(model->m_curves.size()));
    EXPECT_STREQ("CHistogram", model->GetRuntimeClassName());
    EXPECT_EQ(1, CHistogram::kSchema);
}

TEST_F(HistogramModel, ResetFillsTheHeaderTexts) {
    auto model = NewModel();
    model->ResetForNewDocument();
    const FileHeaderInfo& h = model->m_header;
    EXPECT_STREQ("Tessarin 770", h.productName);
    EXPECT_STREQ("Tessarin 770", h.creatorName);
    EXPECT_STREQ("1.2.3.4", h.creatorVersion);
    EXPECT_STREQ("1.0", h.contentVersion);
    EXPECT_STREQ("Untitled", h.comment);
    std::time_t t = 1700000000;
    char expected[32];
    // The header's creationTime must equal this instant formatted locally as %d/%m/%y %H:%M:%S.
    // That is 8 + 1 + 8 = 17 characters.
    std::strftime(expected, sizeof expected, "%d/%m/%y %H:%M:%S", std::localtime(&t));
    EXPECT_STREQ(expected, h.creationTime);
    EXPECT_EQ(17u, std::strlen(h.creationTime));
    EXPECT_EQ(1, model->m_docState.resetDone);
}

TEST_F(HistogramModel, OverlongIdentityTextsAreCutToTheirFields) {
    ModelServices services = TestServices(profile, environment);
    services.productName = "A product name far longer than twenty-four characters";
    services.programVersion = "65535.65535.65535.65535";
    CHistogram model(services);
    model.ResetForNewDocument();
    // Overlong texts are truncated: productName keeps 15 characters, creatorName 23 and
    // creatorVersion 11.
    EXPECT_STREQ("A product name ", model.m_header.productName);
    EXPECT_STREQ("A product name far long", model.m_header.creatorName);
    EXPECT_STREQ("65535.65535", model.m_header.creatorVersion);
}

TEST_F(HistogramModel, NewDocumentKeepsColoursAndBuffersButShowsNoValidCurve) {
    auto model = NewModel();
    model->ResetForNewDocument();
    // State in many groups is set here so the second reset can be shown to clear it, keep it, or
    // reset it to its default.
    uint32_t* buffer = model->AllocateCountBuffer(5);
    ASSERT_NE(nullptr, buffer);
    buffer[100] = 1234;
    model->m_blockValid[5] = 1;
    model->m_curves[5].stopReason = 2;
    model->m_curves[5].integralCount = 99;
    model->m_rawDataGuid[5] = "{guid}";
    model->m_display.traceColors[3] = 0x123456;
    model->m_display.traceMap[0] = TraceMapEntry{5, 0};
    model->m_meas.curBlock = 17;
    model->m_dataSet.seqData = 1;
    model->m_dataSet.paramDeviceName = "stage";
    model->m_live.warnings = 0x10;
    model->m_meas.numCurves = 3;
    model->m_display.plotRefresh = 0;
    // Reset mapped trace i to block i, and trace 0 is now pointed at block 5 as well. Both count
    // although trace 0 is hidden, giving 2.
    EXPECT_EQ(2, model->CountVisibleCurves());  // traces 0 and 5 map to block 5

    model->ResetForNewDocument();
    // Reset keeps both the allocation and its contents. Only the validity flags go, so old counts
    // stay in memory but no curve is valid.
    EXPECT_EQ(buffer, model->CountBuffer(5));
    EXPECT_EQ(1234u, model->CountBuffer(5)[100]);
    EXPECT_EQ(0x123456u, model->m_display.traceColors[3]);
    for (int b = 0; b < kCurveBlocks; ++b) ASSERT_EQ(0, model->m_blockValid[b]) << b;
    EXPECT_EQ(0, model->m_curves[5].stopReason);
    EXPECT_EQ(0, model->m_curves[5].integralCount);
    EXPECT_EQ("", model->m_rawDataGuid[5]);
    // Every trace is mapped back to its own block and shown.
    for (int i = 0; i < kDisplayTraces; ++i) {
        EXPECT_EQ(i, model->m_display.traceMap[i].block);
        EXPECT_EQ(1, model->m_display.traceMap[i].shown);
    }
    EXPECT_EQ(0, model->CountVisibleCurves());
    EXPECT_EQ(0, model->m_meas.curBlock);
    EXPECT_EQ(0, model->m_dataSet.seqData);
    EXPECT_EQ("", model->m_dataSet.paramDeviceName);
    EXPECT_EQ(0, model->m_live.warnings);
    EXPECT_EQ(0, model->m_meas.numCurves);
    EXPECT_EQ(32, model->m_meas.bitsPerBin);
    EXPECT_EQ(1, model->m_display.plotRefresh);
}

TEST_F(HistogramModel, OnlyTheFirstResetCopiesTheProfile) {
    profile.WriteProfileInt("ControlPanel", "AcqResol", 5);
    profile.WriteProfileInt("ControlPanel", "AcqBlock", 200);
    auto model = NewModel();
    EXPECT_EQ(0, model->m_meas.binning);  // construction leaves the live settings alone
    model->ResetForNewDocument();
    // AcqResol 5 becomes the binning. curBlock still comes out 0 even though AcqBlock was written
    // as 200.
    EXPECT_EQ(5, model->m_meas.binning);
    EXPECT_EQ(0, model->m_meas.curBlock);
    EXPECT_EQ(0, model->m_display.firstChannel);
    // The displayed range covers all bins, 0 to 65535.
    EXPECT_EQ(65535, model->m_display.lastChannel);
    // Only this first reset applies the settings to the hardware, and later resets keep
    // control-panel changes without applying them again.
    EXPECT_EQ(1, g_applyCalls);
    EXPECT_FALSE(CHistogram::IsFirstResetPending());
    model->m_meas.binning = 9;  // set in the control panel
    model->ResetForNewDocument();
    EXPECT_EQ(9, model->m_meas.binning);
    EXPECT_EQ(1, g_applyCalls);
}

TEST_F(HistogramModel, ResetEndsTheRecordingStateButKeepsItsSettings) {
    auto model = NewModel();
    model->ResetForNewDocument();
    // tmpfile supplies a real FILE*, so the reset has an actual data file to end.
    model->m_tttr.dataFile = std::tmpfile();
    ASSERT_NE(nullptr, model->m_tttr.dataFile);
    model->m_tttr.runState = 3;
    model->m_tttr.recordCount = 12345;
    model->m_tttr.workers = std::make_shared<int>(1);
    model->m_tttr.acquisitionTime = 5000;
    model->m_tttr.mode = 3;
    model->ResetForNewDocument();
    EXPECT_EQ(nullptr, model->m_tttr.dataFile);
    EXPECT_EQ(0, model->m_tttr.runState.load());
    EXPECT_EQ(0u, model->m_tttr.recordCount.load());
    EXPECT_EQ(nullptr, model->m_tttr.workers);
    // Acquisition time and mode are settings, so they survive the reset while run state, counts
    // and workers are cleared.
    EXPECT_EQ(5000, model->m_tttr.acquisitionTime);
    EXPECT_EQ(3, model->m_tttr.mode);
}

TEST_F(HistogramModel, DisplayPointsOutsideTheValidRange) {
    auto model = NewModel();
    DisplayCurveBuffer& b = model->DisplayBuffer(2);
    b.first = 10;
    b.count = 5;
    // Points at indices 9 to 16 are filled so both sentinels and both stored edges can be checked.
    for (int i = 9; i <= 16; ++i) b.points[i] = DisplayPoint{i, -i};
    b.counts[12] = 77;
    b.times[12] = 1.5f;
    EXPECT_EQ(CHistogram::kBeforeFirstPoint, model->GetDisplayPoint(2, 9).x);
    EXPECT_EQ(CHistogram::kBeforeFirstPoint, model->GetDisplayPoint(2, 9).y);
    EXPECT_EQ(10, model->GetDisplayPoint(2, 10).x);
    // Valid indices run from first to first + count inclusive, here 10 to 15. Index 9 returns
    // kBeforeFirstPoint and 16 returns kAfterLastPoint in both x and y.
    EXPECT_EQ(-15, model->GetDisplayPoint(2, 15).y);  // first + count: as stored
    EXPECT_EQ(CHistogram::kAfterLastPoint, model->GetDisplayPoint(2, 16).x);
    EXPECT_EQ(CHistogram::kAfterLastPoint, model->GetDisplayPoint(2, 16).y);
    EXPECT_EQ(10, model->GetDisplayFirst(2));
    EXPECT_EQ(15, model->GetDisplayEnd(2));
    // The arguments are ordered point then trace. Swapped as (2, 12), the call reads trace 12's
    // point 2, which is still zero.
    EXPECT_EQ(77, model->GetDisplayCount(12, 2));  // point index first
    EXPECT_FLOAT_EQ(1.5f, model->GetDisplayTime(12, 2));
    EXPECT_EQ(0, model->GetDisplayCount(2, 12));
}

TEST_F(HistogramModel, DisplayAccessorsNeverReadBeyondTheBuffers) {
    auto model = NewModel();
    DisplayCurveBuffer& b = model->DisplayBuffer(15);
    b.first = 65530;
    // Here first is 65530 and count is 6, so the end is 65536, one past the last of the 65536
    // entries. Index 65536 must give the sentinel instead of reading past the buffer.
    b.count = 6;  // first + count lies one beyond the last point
    EXPECT_EQ(CHistogram::kAfterLastPoint, model->GetDisplayPoint(15, 65536).x);
    // Traces outside 0 to 15 give kBeforeFirstPoint for points, and 0 for counts and times.
    EXPECT_EQ(CHistogram::kBeforeFirstPoint, model->GetDisplayPoint(16, 0).x);
    EXPECT_EQ(CHistogram::kBeforeFirstPoint, model->GetDisplayPoint(-1, 0).x);
    EXPECT_EQ(0, model->GetDisplayCount(65536, 15));
    EXPECT_EQ(0, model->GetDisplayCount(-1, 0));
    EXPECT_EQ(0.0f, model->GetDisplayTime(0, 16));
    EXPECT_EQ(0, model->GetDisplayEnd(-3));
}

TEST_F(HistogramModel, TraceWithoutValidCurve) {
    auto model = NewModel();
    model->ResetForNewDocument();
    // trace 4 shows block 4, which holds nothing; its display buffer is empty
    EXPECT_EQ(0, model->CountVisibleCurves());
    EXPECT_EQ(0, model->GetDisplayFirst(4));
    EXPECT_EQ(0, model->GetDisplayEnd(4));
    // An empty buffer has first = count = 0, so index 0 is in range and returns the stored 0.
    EXPECT_EQ(0, model->GetDisplayPoint(4, 0).x);  // index == first + count: as stored
    EXPECT_EQ(CHistogram::kAfterLastPoint, model->GetDisplayPoint(4, 1).x);
    EXPECT_EQ(CHistogram::kBeforeFirstPoint, model->GetDisplayPoint(4, -1).x);
    EXPECT_EQ(nullptr, model->CountBuffer(4));
    EXPECT_EQ(0, model->m_curves[4].numberOfBins);
}

TEST_F(HistogramModel, CountVisibleCurvesIgnoresTheShownFlag) {
    auto model = NewModel();
    model->ResetForNewDocument();
    model->m_blockValid[7] = 1;
    for (auto& e : model->m_display.traceMap) e = TraceMapEntry{0, 1};
    model->m_display.traceMap[1] = TraceMapEntry{7, 0};    // hidden, but holds data
    model->m_display.traceMap[9] = TraceMapEntry{7, 1};    // the same block again
    model->m_display.traceMap[2] = TraceMapEntry{600, 1};  // no such block
    // Every trace is checked: fourteen map to block 0, which is invalid, and two map to valid
    // block 7, giving 2. The count is per trace, so a repeated block counts twice, and the
    // out-of-range block 600 is skipped.
    EXPECT_EQ(2, model->CountVisibleCurves());
}

// Valid blocks are 0 to 511. A second allocation returns the same pointer without zeroing it
// again, while 512 and -1 return null.
TEST_F(HistogramModel, CountBuffersAreAllocatedOnceAndZeroed) {
    auto model = NewModel();
    uint32_t* first = model->AllocateCountBuffer(511);
    ASSERT_NE(nullptr, first);
    for (int i = 0; i < kHistogramBins; i += 4096) EXPECT_EQ(0u, first[i]);
    first[0] = 5;
    EXPECT_EQ(first, model->AllocateCountBuffer(511));
    EXPECT_EQ(5u, first[0]);
    EXPECT_EQ(nullptr, model->AllocateCountBuffer(512));
    EXPECT_EQ(nullptr, model->AllocateCountBuffer(-1));
}

TEST(HistogramCreate, DynamicCreationUsesTheProgramServices) {
    // setUserLocale is switched off before CreateObject builds the model from
    // DefaultModelServices.
    DefaultModelServices().setUserLocale = false;
    std::unique_ptr<CHistogram> model = CHistogram::CreateObject();
    ASSERT_NE(nullptr, model);
    // The bounds must hold for any stored profile value, so the model has to keep dispRate within
    // 100 to 1000.
    EXPECT_GE(model->m_profile.dispRate, 100);  // whatever the program's profile holds
    EXPECT_LE(model->m_profile.dispRate, 1000);
}

TEST(ProcessGlobals, StartWithoutInstrument) {
    // A device index of -1 means no instrument is selected.
    EXPECT_EQ(-1, CurrentDeviceIndex.load());
    EXPECT_EQ("nodev", DeviceSerialText);
    EXPECT_EQ("", DeviceModelText);
}

struct StopReasonCase {
    int code;
    const char* text;
};

class StopReasonTexts : public ::testing::TestWithParam<StopReasonCase> {};

TEST_P(StopReasonTexts, Table) {
    EXPECT_EQ(GetParam().text, StopReasonText(GetParam().code)) << GetParam().code;
}

// Codes 3 and -3 share one text. Any unlisted code reads "Code " plus its decimal value, including
// the lowest int, which is written as -2147483647 - 1 because 2147483648 does not fit in an int.
INSTANTIATE_TEST_SUITE_P(
    All, StopReasonTexts,
    ::testing::Values(StopReasonCase{0, "Time over"}, StopReasonCase{1, "User stop"},
                      StopReasonCase{2, "Overflow"}, StopReasonCase{-1, "Unset error"},
                      StopReasonCase{-2, "Fifo overrun"}, StopReasonCase{-4, "API ret error"},
                      StopReasonCase{-5, "File I/O error"}, StopReasonCase{-6, "Out of memory"},
                      StopReasonCase{-7, "Power down"}, StopReasonCase{-8, "SYSERROR"},
                      StopReasonCase{-9, "Data xfer fail"}, StopReasonCase{-10, "Slow storage"},
                      StopReasonCase{-11, "Invalid data"},
                      StopReasonCase{-12, "Reference clock lost"},
                      StopReasonCase{-13, "Sync signal lost"}, StopReasonCase{3, "Stop on error"},
                      StopReasonCase{-3, "Stop on error"}, StopReasonCase{4, "Code 4"},
                      StopReasonCase{-14, "Code -14"},
                      StopReasonCase{-2147483647 - 1, "Code -2147483648"}));

}  // namespace
