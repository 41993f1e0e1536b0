// A recording started as the time-tagged dialog's START does, on libts770 through the
// real libusb, with pulses arriving at the four marker inputs of the emulated
// instrument: the user's marker settings (the profile's; all four enabled on rising
// edges unless changed) reach the instrument and the file header, and the file holds
// every marker at the rate the pulses arrived.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <memory>
#include <thread>

#include "emulated_instruments.h"
#include "fake_environment.h"
#include "fake_instrument.h"
#include "fake_run_ui.h"
#include "histogram.h"
#include "library_instrument_api.h"
#include "library_tttr_device.h"
#include "measfile_fixture.h"
#include "memory_profile_store.h"
#include "process_globals.h"
#include "recorder_fixture.h"
#include "stop_reason.h"
#include "ts770lib.h"
#include "tttr_recorder.h"

namespace {

using namespace ts770test;

constexpr double kSyncHz = 10e6;
constexpr double kMarkerHz = 5000;  // pulses per second on each marker input

EmulatedInstruments* const g_env = [] {
    InstrumentSpec spec;
    spec.bulk = BulkData::kMeasurement;
    spec.hostClock = true;  // counting time runs as in the launcher
    spec.signals.syncHz = kSyncHz;
    spec.signals.markerHz = kMarkerHz;
    return EmulatedInstruments::Install({spec});
}();

// A flag of the header (Bool tags hold all bits set for true).
bool HeaderFlag(const RecordedFile& f, const char* ident, int index) {
    const int64_t head = measfile::TagOffset(f.bytes, ident, index);
    EXPECT_GT(head, 0) << ident << " " << index;
    return head > 0 && measfile::TagInt(f.bytes, head) != 0;
}

class MarkerRecordingTest : public ::testing::Test {
  protected:
    void SetUp() override {
        folder = NewTestFolder("ts770mark");
        ASSERT_FALSE(folder.empty());
        char serial[8] = {};
        ASSERT_EQ(TS770_OpenDevice(0, serial), TS770_ERROR_NONE);
        ASSERT_EQ(TS770_Initialize(0, MODE_T2, REFSRC_INTERNAL), TS770_ERROR_NONE);
        CurrentDeviceIndex = 0;
        model = NewActiveModel(
            WithInstrument(TestServices(profile, environment), &api, &host, &device), 2);
        int steps = 0;
        ASSERT_EQ(TS770_GetBaseResolution(0, &baseResolutionPs, &steps), TS770_ERROR_NONE);
    }
    // Markers per input and the counting time the T2 records cover.
    StreamSummary Summarise(const RecordedFile& f) const {
        return SummariseRecords(f.records, MODE_T2, baseResolutionPs * 1e-12, kSyncHz);
    }
    void TearDown() override {
        if (model) {
            if (TTTRRecorder* r = RunRecorder(model->m_tttr))
                r->WaitEnded(std::chrono::seconds(60));
            model.reset();
        }
        TS770_CloseDevice(0);
        CurrentDeviceIndex = -1;
        std::error_code error;
        std::filesystem::remove_all(folder, error);
    }

    // START, then the dialog's ticks until the run has ended; the file's path.
    std::string Record(float seconds) {
        TTTRRunSession session(*model, ui);
        session.folder = folder;
        session.MakeDefaultFileName(true);
        session.mode = MODE_T2;
        session.acquisitionTime = seconds;
        session.OnStart();
        EXPECT_EQ(model->m_tttr.running.load(), 1) << (ui.messages.empty() ? "" : ui.messages[0]);
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (model->m_tttr.running.load() && std::chrono::steady_clock::now() < limit) {
            session.OnTimer();
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        EXPECT_EQ(model->m_tttr.running.load(), 0) << "the run did not end";
        return session.path();
    }

    std::string folder;
    MemoryProfileStore profile;
    FakeEnvironment environment;
    LibraryInstrumentApi api;
    RecordingHost host;
    LibraryTTTRDevice device;
    FakeRunUi ui;
    std::unique_ptr<CHistogram> model;
    double baseResolutionPs = 0;
};

TEST_F(MarkerRecordingTest, TheProfilesMarkersAreRecordedAtTheRateTheyArrive) {
    for (int i = 0; i < 4; ++i) {
        ASSERT_EQ(model->m_profile.tttrMarkerEnable[i], 1) << "the profile's default";
        ASSERT_EQ(model->m_profile.tttrMarkerEdge[i], 1) << "the profile's default";
    }
    const std::string path = Record(1.0f);
    EXPECT_EQ(ui.messages, std::vector<std::string>{});
    const RecordedFile f = ReadRecordedFile(path);
    ASSERT_GT(f.headerLength, 0);
    EXPECT_TRUE(f.checksumValid);
    EXPECT_EQ(f.stopReason, kStopTimeOver);
    EXPECT_EQ(f.numberOfRecords, static_cast<int64_t>(f.records.size()));
    for (int i = 0; i < 4; ++i) {
        EXPECT_TRUE(HeaderFlag(f, "HWMarkers_Enabled", i)) << "marker " << i + 1;
        EXPECT_TRUE(HeaderFlag(f, "HWMarkers_RisingEdge", i)) << "marker " << i + 1;
    }
    const StreamSummary s = Summarise(f);
    ASSERT_GT(s.spanSeconds, 0.5);
    // One record per rising edge of each pulse: the emulator's rate over the time the
    // records cover.
    const double expected = kMarkerHz * s.spanSeconds;
    for (int k = 0; k < 4; ++k) {
        EXPECT_NEAR(static_cast<double>(s.markers[k]), expected, 6 * std::sqrt(expected) + 10)
            << "marker " << k + 1;
    }
}

TEST_F(MarkerRecordingTest, MarkersSwitchedOffInTheSettingsAreNotRecorded) {
    // The General Settings: marker 2 off, marker 3 on falling edges, a hold-off.
    model->m_profile.tttrMarkerEnable[1] = 0;
    model->m_profile.tttrMarkerEdge[2] = 0;
    model->m_profile.tttrMarkerHoldoff = 300;
    const std::string path = Record(1.0f);
    const RecordedFile f = ReadRecordedFile(path);
    ASSERT_GT(f.headerLength, 0);
    EXPECT_FALSE(HeaderFlag(f, "HWMarkers_Enabled", 1));
    EXPECT_TRUE(HeaderFlag(f, "HWMarkers_Enabled", 2));
    EXPECT_FALSE(HeaderFlag(f, "HWMarkers_RisingEdge", 2));
    EXPECT_EQ(measfile::TagInt(f.bytes, measfile::TagOffset(f.bytes, "HWMarkers_HoldOff", -1)),
              300);
    const StreamSummary s = Summarise(f);
    ASSERT_GT(s.spanSeconds, 0.5);
    const double expected = kMarkerHz * s.spanSeconds;
    EXPECT_EQ(s.markers[1], 0u);
    for (int k : {0, 2, 3}) {
        EXPECT_NEAR(static_cast<double>(s.markers[k]), expected, 6 * std::sqrt(expected) + 10)
            << "marker " << k + 1;
    }
}

}  // namespace
