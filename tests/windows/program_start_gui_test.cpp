// Starts Tessarin770 itself (no instrument attached): the splash appears, the
// failure box names the library's error, and after OK the program ends cleanly.
#include <gtest/gtest.h>

#include "gui_harness.h"
#include "program_under_test.h"

namespace {

TEST(ProgramStartGuiTest, WithoutInstrumentReportsAndEndsCleanly) {
    gui::StartWatchdog(100);
    PROCESS_INFORMATION pi{};
    ASSERT_NO_FATAL_FAILURE(gui::StartProgramUnderTest(&pi));

    HWND splash = gui::WaitForWindow(
        [&](HWND w) {
            DWORD pid = 0;
            ::GetWindowThreadProcessId(w, &pid);
            RECT r{};
            ::GetWindowRect(w, &r);
            return pid == pi.dwProcessId && ::IsWindowVisible(w) && r.right - r.left == 605 &&
                   r.bottom - r.top == 281;
        },
        30000);
    EXPECT_NE(splash, nullptr);

    gui::MessageBoxSeen box = gui::WaitForMessageBox(60000, pi.dwProcessId);
    ASSERT_NE(box.window, nullptr);
    ::Sleep(300);  // only for the picture: let the box paint itself
    gui::SaveScreenshot(nullptr, gui::ArtifactPath("program_start_no_device.png"));
    EXPECT_EQ(box.caption, "Tessarin 770");
    EXPECT_EQ(box.text.rfind("TS770_Init:    TS770_ERROR_DEVICE_OPEN_FAIL\n", 0), 0u) << box.text;
    EXPECT_TRUE(::IsWindow(splash));  // the splash stays while the box is up
    gui::AnswerMessageBox(box, IDOK);

    ASSERT_EQ(::WaitForSingleObject(pi.hProcess, 30000), WAIT_OBJECT_0);
    DWORD code = 1;
    ::GetExitCodeProcess(pi.hProcess, &code);
    EXPECT_EQ(code, 0u);
    EXPECT_FALSE(::IsWindow(splash));
    ::CloseHandle(pi.hThread);
    ::CloseHandle(pi.hProcess);
}

}  // namespace
