// The real Tessarin770 on an emulated instrument whose inputs see photons at exactly
// 400 and 100 kHz (launcher options in CMakeLists.txt): an integration stopped by Alt+S
// and started again at once by Alt+G, before the display tick that would end it. The
// stopped run ends first, so the new run holds exactly the photons of its own 2 s (none
// of the stopped run's), and its end shows their rate, never more than the input's.
// Then each time-tagged dialog closes the data cursor before it opens.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdlib>
#include <sstream>
#include <string>

#include "running_program.h"
#include "view_probe.h"

namespace {

using view_probe::ReadoutValue;

constexpr const char* kReady = "                                   READY";
constexpr const char* kIntegrating = " INTEGRATION - Seconds to go:";

// Sum of the first column (curve 0) of the ASCII curve text after "#counts".
long long FirstCurveSum(const std::string& text) {
    const size_t counts = text.find("#counts\r\n");
    if (counts == std::string::npos) return -1;
    std::istringstream rows(text.substr(counts + 9));
    std::string row;
    long long sum = 0;
    while (std::getline(rows, row)) sum += std::atoll(row.c_str());
    return sum;
}

// Runs a command of the tool bar once it is enabled; the window of the program with the
// caption that it shows, or null.
HWND OpenWindow(const view_test::RunningProgram& p, UINT command, const std::string& caption) {
    EXPECT_TRUE(
        gui::WaitUntil([&] { return p.Enabled(static_cast<int>(command)); }, gui::kAnswerMs))
        << command;
    ::PostMessageA(p.window.frame, WM_COMMAND, MAKEWPARAM(command, 0), 0);
    const DWORD pid = p.pi.dwProcessId;
    return gui::WaitForWindow(
        [pid, &caption](HWND h) {
            DWORD owner = 0;
            ::GetWindowThreadProcessId(h, &owner);
            return owner == pid && ::IsWindowVisible(h) && gui::WindowText(h) == caption;
        },
        gui::kAnswerMs);
}

TEST(ViewRunEndGuiTest, StopAndStartAtOnceThenTimeTaggedDialogs) {
    gui::StartWatchdog(180);
    gui::DeleteProgramProfile();
    // Integration of 2 s, 5 ps bins, the whole time axis shown, the slowest display tick.
    view_test::WriteProfile(view_test::WholeAxisIntegration(2000, {{"Display", "DispRate", 1000}}));
    view_test::RunningProgram p;
    ASSERT_NO_FATAL_FAILURE(p.Start());
    EXPECT_TRUE(gui::WaitUntil([&] { return p.Status() == kReady; }, gui::kAnswerMs)) << p.Status();

    view_probe::PressAltKey(p.window.frame, 'G');
    ASSERT_TRUE(
        gui::WaitUntil([&] { return p.Status().rfind(kIntegrating, 0) == 0; }, gui::kAnswerMs))
        << p.Status();
    // Both chords reach the program's queue together: no display tick can come between.
    view_probe::PressAltKey(p.window.frame, 'S');
    view_probe::PressAltKey(p.window.frame, 'G');
    EXPECT_TRUE(
        gui::WaitUntil([&] { return !p.Enabled(32779) && p.Enabled(32780); }, gui::kAnswerMs));
    // The new run ends itself after its 2 s.
    ASSERT_TRUE(
        gui::WaitUntil([&] { return p.Status() == kReady && !p.Enabled(32780); }, gui::kAnswerMs))
        << p.Status();
    EXPECT_EQ(p.Box(0).window, nullptr);
    p.Settle();
    gui::SaveScreenshot(p.window.frame, gui::ArtifactPath("view_run_end.png"));

    // "Histog. /cps" at the end: the photons of the run over its time, as the input's.
    const std::string rates = gui::ControlText(p.view, 1032);
    EXPECT_DOUBLE_EQ(ReadoutValue(rates, 0), 4.00e5) << rates;
    EXPECT_DOUBLE_EQ(ReadoutValue(rates, 1), 1.00e5) << rates;

    // Copy: the first curve holds the 800,000 photons of the new run's 2 s exactly. The
    // command is sent, so the clipboard is read only once the program has let it go.
    ::OpenClipboard(nullptr);
    ::EmptyClipboard();
    ::CloseClipboard();
    DWORD_PTR copied = 0;
    ::SendMessageTimeoutA(p.window.frame, WM_COMMAND, 57634, 0, SMTO_ABORTIFHUNG, 10000, &copied);
    EXPECT_EQ(p.Box(0).window, nullptr);
    EXPECT_EQ(FirstCurveSum(view_probe::ClipboardText()), 800000);

    // Each time-tagged dialog closes the data cursor before it opens.
    const struct {
        UINT command;
        const char* caption;
    } dialogs[] = {{32794, "Tessarin 770 TTTR Mode"},
                   {32810, "TTTR Mode Real-Time Correlator"},
                   {32811, "Tessarin 770 Filtered TTTR Mode"}};
    for (const auto& d : dialogs) {
        SCOPED_TRACE(d.caption);
        HWND cursor = OpenWindow(p, 32798, "Data Cursor");
        ASSERT_NE(cursor, nullptr);
        HWND dialog = OpenWindow(p, d.command, d.caption);
        ASSERT_NE(dialog, nullptr);
        EXPECT_FALSE(::IsWindow(cursor));
        ::PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
        EXPECT_TRUE(gui::WaitForWindowGone(dialog, gui::kAnswerMs));
        EXPECT_TRUE(gui::WaitUntil([&] { return p.Status() == kReady; }, gui::kAnswerMs))
            << p.Status();
    }
    p.Close();
}

}  // namespace
