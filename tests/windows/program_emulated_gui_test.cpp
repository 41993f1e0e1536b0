// Starts Tessarin770 with an emulated instrument attached (through the Wine host
// module beside it): the instrument is found and initialised, no failure box
// appears, the splash closes and the program ends cleanly.
#include <gtest/gtest.h>

#include "gui_harness.h"
#include "program_under_test.h"

namespace {

TEST(ProgramEmulatedGuiTest, FindsAndInitialisesTheInstrument) {
    gui::StartWatchdog(150);
    PROCESS_INFORMATION pi{};
    ASSERT_NO_FATAL_FAILURE(gui::StartProgramUnderTest(&pi));

    // Until the program ends: keep the latest picture of its splash, and fail on any box.
    bool sawSplash = false;
    gui::MessageBoxSeen box;
    while (::WaitForSingleObject(pi.hProcess, 50) == WAIT_TIMEOUT) {
        box = gui::WaitForMessageBox(0, pi.dwProcessId);
        if (box.window) break;
        HWND splash = gui::WaitForWindow(
            [&](HWND w) {
                DWORD pid = 0;
                ::GetWindowThreadProcessId(w, &pid);
                RECT r{};
                ::GetWindowRect(w, &r);
                return pid == pi.dwProcessId && ::IsWindowVisible(w) && r.right - r.left == 605;
            },
            0);
        if (splash) {
            sawSplash = true;
            gui::SaveScreenshot(splash, gui::ArtifactPath("program_start_emulated.png"));
        }
    }
    if (box.window) {
        ADD_FAILURE() << "unexpected box: " << box.text;
        gui::AnswerMessageBox(box, IDOK);
    }
    ASSERT_EQ(::WaitForSingleObject(pi.hProcess, 60000), WAIT_OBJECT_0);
    DWORD code = 1;
    ::GetExitCodeProcess(pi.hProcess, &code);
    EXPECT_EQ(code, 0u);
    EXPECT_TRUE(sawSplash);
    ::CloseHandle(pi.hThread);
    ::CloseHandle(pi.hProcess);
}

}  // namespace
