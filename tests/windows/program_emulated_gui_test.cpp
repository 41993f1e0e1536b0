// Tessarin770 with an emulated instrument attached (through the Wine host module beside
// it): the instrument is found and initialised without a box, the splash closes, and the
// main window shows the instrument's serial number in its mode label, "READY" in its
// status pane and the tool bar's commands in order. Close ends the program cleanly.
#include <gtest/gtest.h>
#include <windows.h>
// (needs windows.h first)
#include <commctrl.h>

#include <algorithm>

#include "gui_harness.h"
#include "program_main_window.h"
#include "program_under_test.h"

namespace {

constexpr const char* kReadyText = "                                   READY";

TEST(ProgramEmulatedGuiTest, MainWindowShowsTheInstrument) {
    gui::StartWatchdog(150);
    PROCESS_INFORMATION pi{};
    ASSERT_NO_FATAL_FAILURE(gui::StartProgramUnderTest(&pi));

    // Until the main window shows: keep the latest picture of the splash, fail on any box.
    bool sawSplash = false;
    gui::ProgramMainWindow window;
    gui::MessageBoxSeen box;
    const DWORD start = ::GetTickCount();
    while (!window.frame && ::GetTickCount() - start < 90000 &&
           ::WaitForSingleObject(pi.hProcess, 50) == WAIT_TIMEOUT) {
        box = gui::WaitForMessageBox(0, pi.dwProcessId);
        if (box.window) break;
        HWND splash =
            gui::WaitForWindow([&](HWND w) { return gui::IsProgramSplash(w, pi.dwProcessId); }, 0);
        if (splash) {
            sawSplash = true;
            gui::SaveScreenshot(splash, gui::ArtifactPath("program_start_emulated.png"));
        }
        window = gui::WaitForProgramMainWindow(pi.dwProcessId, 0);
    }
    if (box.window) {
        ADD_FAILURE() << "unexpected box: " << box.text;
        gui::AnswerMessageBox(box, IDOK);
    }
    EXPECT_TRUE(sawSplash);
    ASSERT_NE(window.frame, nullptr);
    ASSERT_NE(window.modeLabel, nullptr);
    ASSERT_NE(window.statusBar, nullptr);

    // The first idle moments name the instrument.
    EXPECT_TRUE(gui::WaitUntil(
        [&] { return gui::WindowText(window.modeLabel).rfind("Device S/N ", 0) == 0; }, 10000))
        << gui::WindowText(window.modeLabel);
    const std::string label = gui::WindowText(window.modeLabel);
    const std::string serial = label.substr(std::min<size_t>(label.size(), 11));
    EXPECT_EQ(serial.size(), 7u) << label;
    EXPECT_EQ(serial.find_first_not_of("0123456789"), std::string::npos) << label;
    EXPECT_TRUE(gui::WaitUntil(
        [&] { return gui::StatusPaneText(window.statusBar, 1) == kReadyText; }, 10000))
        << "[" << gui::StatusPaneText(window.statusBar, 1) << "]";
    EXPECT_EQ(gui::ToolBarIds(window.toolBar), gui::ExpectedToolBarIds());
    // Start is offered with an instrument; Stop only while running.
    EXPECT_TRUE(gui::WaitUntil(
        [&] {
            return ::SendMessageA(window.toolBar, TB_ISBUTTONENABLED, 32779, 0) != 0 &&
                   ::SendMessageA(window.toolBar, TB_ISBUTTONENABLED, 32780, 0) == 0;
        },
        5000));
    DWORD_PTR ignored = 0;
    ::SendMessageTimeoutA(window.frame, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 5000, &ignored);
    gui::SaveScreenshot(window.frame, gui::ArtifactPath("main_window_emulated.png"));

    ::PostMessageA(window.frame, WM_CLOSE, 0, 0);
    ASSERT_EQ(::WaitForSingleObject(pi.hProcess, 60000), WAIT_OBJECT_0);
    DWORD code = 1;
    ::GetExitCodeProcess(pi.hProcess, &code);
    EXPECT_EQ(code, 0u);
    ::CloseHandle(pi.hThread);
    ::CloseHandle(pi.hProcess);
}

}  // namespace
