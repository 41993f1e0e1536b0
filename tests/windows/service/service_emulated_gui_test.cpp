// The service test dialogs on an emulated instrument (the Wine host module beside this
// host, run inside ts770-emulate with random marker pulses): the marker test counts
// the markers of one second, the dead-time test fills and colours its fields. Both
// leave the instrument stopped.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <string>

#include "deadtime.h"
#include "deadtime_analysis.h"
#include "dialog_driving.h"
#include "gui_harness.h"
#include "library_instrument_api.h"
#include "marker_test_dlg.h"
#include "process_globals.h"
#include "resource.h"
#include "ts770lib.h"

namespace {

constexpr DWORD kWaitMs = 20000;
// ts770-emulate --marker-rate of this test: pulses per second on each marker input.
constexpr double kMarkerRate = 2000;

class ServiceEmulatedGuiTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        gui::StartWatchdog(150);
        AfxInitControls();
        char serial[8] = {};
        s_opened = TS770_OpenDevice(0, serial) == TS770_ERROR_NONE;
        if (s_opened) CurrentDeviceIndex = 0;
    }
    static void TearDownTestSuite() {
        if (s_opened) TS770_CloseDevice(0);
        CurrentDeviceIndex = -1;
    }
    void SetUp() override { ASSERT_TRUE(s_opened) << "no emulated instrument at index 0"; }
    static bool s_opened;
};
bool ServiceEmulatedGuiTest::s_opened = false;

// Clicks start and waits for the result fields; the problems seen.
std::string RunOnce(HWND dialog, const int (&fields)[4], std::string (&texts)[4]) {
    for (int id : fields) gui::SetControlText(dialog, id, "");
    gui::ClickButton(dialog, IDC_SERVICE_START);
    std::string problems;
    for (int i = 0; i < 4; ++i) {
        texts[i] = service_gui::WaitForText(dialog, fields[i], kWaitMs);
        if (texts[i].empty()) problems += "field " + std::to_string(fields[i]) + " stayed empty; ";
    }
    return problems;
}

TEST_F(ServiceEmulatedGuiTest, MarkerTestCountsTheMarkersOfOneSecond) {
    static const int kFields[4] = {IDC_MARKER_COUNT1, IDC_MARKER_COUNT2, IDC_MARKER_COUNT3,
                                   IDC_MARKER_COUNT4};
    std::string counts[2][4];
    auto driver = std::async(std::launch::async, [&counts] {
        HWND dialog = gui::WaitForCaption("Markertest    (counting for t=1sec)", kWaitMs);
        if (!dialog) return std::string("dialog did not appear");
        std::string problems = RunOnce(dialog, kFields, counts[0]);
        service_gui::Screenshot(dialog, "marker_test.png");
        // A second run works the same: the first left the instrument stopped.
        problems += RunOnce(dialog, kFields, counts[1]);
        gui::MessageBoxSeen box = gui::WaitForMessageBox(0, ::GetCurrentProcessId());
        if (box.window) {
            problems += "box: " + box.text + "; ";
            gui::AnswerMessageBox(box, IDOK);
        }
        service_gui::Close(dialog);
        if (!gui::WaitForWindowGone(dialog, kWaitMs)) problems += "dialog stayed open; ";
        return problems;
    });
    CMarkerTest dialog(ProgramInstrumentApi(), nullptr);
    dialog.DoModal();
    ASSERT_EQ("", driver.get());
    // Poisson counts of one second: far inside six standard deviations.
    const double band = 6 * std::sqrt(kMarkerRate);
    for (auto& run : counts) {
        for (const std::string& text : run) {
            const double n = std::atof(text.c_str());
            EXPECT_EQ(std::to_string(static_cast<int>(n)), text);
            EXPECT_NEAR(kMarkerRate, n, band);
        }
    }
}

// The text colour the dialog gives a field.
COLORREF FieldColour(HWND dialog, int id) {
    HDC dc = ::CreateCompatibleDC(nullptr);
    ::SetTextColor(dc, RGB(1, 2, 3));
    ::SendMessageA(dialog, WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc),
                   reinterpret_cast<LPARAM>(::GetDlgItem(dialog, id)));
    const COLORREF colour = ::GetTextColor(dc);
    ::DeleteDC(dc);
    return colour;
}

TEST_F(ServiceEmulatedGuiTest, DeadtimeTestShowsItsIntervalsInTheirColours) {
    // The instrument in T2 as the marker test leaves it.
    ASSERT_EQ(TS770_ERROR_NONE, TS770_Initialize(0, MODE_T2, REFSRC_INTERNAL));
    auto driver = std::async(std::launch::async, [] {
        HWND dialog = gui::WaitForCaption("Deadtime Test", kWaitMs);
        if (!dialog) return std::string("dialog did not appear");
        gui::ClickButton(dialog, IDC_SERVICE_START);
        std::string problems;
        for (int id : {IDC_DEADTIME_INTERVAL0, IDC_DEADTIME_INTERVAL1}) {
            const std::string text = service_gui::WaitForText(dialog, id, kWaitMs);
            char expected[32];
            const double ns = std::atof(text.c_str());
            std::snprintf(expected, sizeof expected, "%4.1lf", ns);
            if (text.empty() || text != expected) problems += "interval text '" + text + "'; ";
            const COLORREF want = service::IntervalShownRed(ns) ? RGB(255, 0, 0) : RGB(0, 0, 0);
            if (FieldColour(dialog, id) != want) problems += "colour of " + text + "; ";
        }
        service_gui::Screenshot(dialog, "deadtime_test.png");
        service_gui::Close(dialog);
        if (!gui::WaitForWindowGone(dialog, kWaitMs)) problems += "dialog stayed open; ";
        return problems;
    });
    CDeadtime dialog(ProgramInstrumentApi(), nullptr);
    dialog.DoModal();
    EXPECT_EQ("", driver.get());
}

}  // namespace
