// The real Tessarin770 on an emulated instrument whose inputs see no photons (launcher
// options in CMakeLists.txt): the warning icon with "CHECK WARNINGS" and its box, the
// oscilloscope mode started by Alt+G and by the tool bar, ended by Alt+S, and a run
// stopped by the system's sleep with one warning at the wake-up.
#include <gtest/gtest.h>
#include <windows.h>

#include "mouse_input.h"
#include "running_program.h"
#include "view_probe.h"

namespace {

constexpr const char* kCheckWarnings = "                           CHECK WARNINGS      --->";
constexpr const char* kOscilloscope = "                 OSCILLOSCOPE - RUNNING   ";

void ExpectRunning(const view_test::RunningProgram& p, const char* how) {
    EXPECT_TRUE(gui::WaitUntil([&] { return p.Status() == kOscilloscope; }, gui::kAnswerMs))
        << how << ": [" << p.Status() << "]";
    EXPECT_TRUE(
        gui::WaitUntil([&] { return !p.Enabled(32779) && p.Enabled(32780); }, gui::kAnswerMs))
        << how;
}

void StopByAltS(const view_test::RunningProgram& p) {
    view_probe::PressAltKey(p.window.frame, 'S');
    EXPECT_TRUE(
        gui::WaitUntil([&] { return p.Enabled(32779) && !p.Enabled(32780); }, gui::kAnswerMs));
    EXPECT_TRUE(gui::WaitUntil([&] { return p.Status() != kOscilloscope; }, gui::kAnswerMs));
}

TEST(ViewOscilloscopeGuiTest, WarningsAndOscilloscopeByKeysAndToolBar) {
    gui::StartWatchdog(200);
    gui::DeleteProgramProfile();
    view_test::WriteProfile({{"ControlPanel", "AcqMode", 0}, {"ControlPanel", "AcqTacq", 200}});
    view_test::RunningProgram p;
    ASSERT_NO_FATAL_FAILURE(p.Start());

    // No photons: the warning icon, its status text and its box.
    EXPECT_TRUE(gui::WaitUntil([&] { return p.Status() == kCheckWarnings; }, gui::kAnswerMs))
        << "[" << p.Status() << "]";
    HWND icon = p.WarningIcon();
    ASSERT_NE(icon, nullptr);
    EXPECT_TRUE(gui::WaitUntil(
        [&] { return ::SendMessageA(icon, STM_GETICON, 0, 0) != 0 && ::IsWindowVisible(icon); },
        5000));
    p.Settle();
    gui::SaveScreenshot(p.window.frame, gui::ArtifactPath("view_check_warnings.png"));
    RECT r{};
    ::GetWindowRect(icon, &r);
    view_probe::ClickAt(p.window.frame, POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
    gui::MessageBoxSeen box = p.Box(5000);
    ASSERT_NE(box.window, nullptr) << "no box from the warning icon";
    EXPECT_FALSE(box.text.empty());
    gui::SaveScreenshot(box.window, gui::ArtifactPath("view_warnings_box.png"));
    gui::AnswerMessageBox(box, IDOK);

    // The oscilloscope by Alt+G and by the tool bar; Alt+S ends it.
    view_probe::PressAltKey(p.window.frame, 'G');
    ExpectRunning(p, "Alt+G");
    p.Settle();
    gui::SaveScreenshot(p.window.frame, gui::ArtifactPath("view_oscilloscope.png"));
    StopByAltS(p);

    const RECT start = gui::ToolBarButtonScreenRect(p.window.toolBar, 32779);
    ASSERT_LT(start.left, start.right);
    view_probe::ClickAt(p.window.frame,
                        POINT{(start.left + start.right) / 2, (start.top + start.bottom) / 2});
    ExpectRunning(p, "tool bar");
    StopByAltS(p);
    EXPECT_EQ(p.Box(0).window, nullptr);

    // The system going to sleep stops a run; waking up warns once.
    view_probe::PressAltKey(p.window.frame, 'G');
    ExpectRunning(p, "before the suspend");
    DWORD_PTR answer = 0;
    ::SendMessageTimeoutA(p.window.frame, WM_POWERBROADCAST, PBT_APMSUSPEND, 0, SMTO_ABORTIFHUNG,
                          5000, &answer);
    EXPECT_TRUE(
        gui::WaitUntil([&] { return p.Enabled(32779) && !p.Enabled(32780); }, gui::kAnswerMs));
    ::PostMessageA(p.window.frame, WM_POWERBROADCAST, PBT_APMRESUMEAUTOMATIC, 0);
    gui::MessageBoxSeen warning = p.Box(5000);
    ASSERT_NE(warning.window, nullptr) << "no warning after the resume";
    EXPECT_EQ(warning.text.rfind("The computer was unexpectedly put to sleep.", 0), 0u)
        << warning.text;
    gui::AnswerMessageBox(warning, IDOK);
    ::PostMessageA(p.window.frame, WM_POWERBROADCAST, PBT_APMRESUMEAUTOMATIC, 0);
    p.Settle();
    EXPECT_EQ(p.Box(1000).window, nullptr) << "a second warning";
    p.Close();
}

}  // namespace
