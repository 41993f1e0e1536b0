// Tessarin770 itself without an instrument: the splash, the failure box naming the
// library's error, then the main window in file viewing mode. The frame's system
// events are sent to the real program: query-suspend is refused, the session end saves
// the profile, Ctrl+S on a new document asks for a name, Save As writes the name with
// ".bhu" appended and lists it as recent, close saves the window rectangle and the
// next start restores it.
#include <gtest/gtest.h>

#include <cctype>

#include "gui_harness.h"
#include "program_main_window.h"
#include "program_under_test.h"

namespace {

constexpr const char* kNoHardwareText = "      No hardware access, file viewing only.  ";

struct RunningProgram {
    PROCESS_INFORMATION pi{};
    gui::ProgramMainWindow window;

    // Starts the program, answers the no-instrument box, waits for the main window
    // in its file viewing mode.
    // expectedOpenBox: the start of a message the program shows next about the file
    // named by arguments ("" for none).
    void Start(bool screenshots, const std::string& arguments = "",
               const std::string& expectedOpenBox = "") {
        ASSERT_NO_FATAL_FAILURE(gui::StartProgramUnderTest(&pi, arguments));
        HWND splash = gui::WaitForWindow(
            [&](HWND w) { return gui::IsProgramSplash(w, pi.dwProcessId); }, 30000);
        EXPECT_NE(splash, nullptr);
        gui::MessageBoxSeen box = gui::WaitForMessageBox(60000, pi.dwProcessId);
        ASSERT_NE(box.window, nullptr);
        if (screenshots) {
            ::Sleep(300);  // only for the picture: let the box paint itself
            gui::SaveScreenshot(nullptr, gui::ArtifactPath("program_start_no_device.png"));
        }
        EXPECT_EQ(box.caption, "Tessarin 770");
        EXPECT_EQ(box.text.rfind("TS770_Init:    TS770_ERROR_DEVICE_OPEN_FAIL\n", 0), 0u)
            << "[" << box.text << "]";
        EXPECT_TRUE(::IsWindow(splash));  // the splash stays while the box is up
        gui::AnswerMessageBox(box, IDOK);
        if (!expectedOpenBox.empty()) {
            gui::MessageBoxSeen open = gui::WaitForMessageBox(30000, pi.dwProcessId);
            ASSERT_NE(open.window, nullptr);
            EXPECT_EQ(open.text.rfind(expectedOpenBox, 0), 0u) << open.text;
            gui::AnswerMessageBox(open, IDOK);
        }

        window = gui::WaitForProgramMainWindow(pi.dwProcessId, 30000);
        if (!window.frame) {
            gui::MessageBoxSeen other = gui::WaitForMessageBox(0, pi.dwProcessId);
            ADD_FAILURE() << "box instead of the main window: [" << other.text << "]";
            if (other.window) gui::AnswerMessageBox(other, IDOK);
        }
        ASSERT_NE(window.frame, nullptr);
        EXPECT_TRUE(gui::WaitForWindowGone(splash, 10000));  // closed after the main window
        ASSERT_NE(window.toolBar, nullptr);
        ASSERT_NE(window.statusBar, nullptr);
        ASSERT_NE(window.modeLabel, nullptr);
        EXPECT_TRUE(gui::WaitUntil(
            [&] { return gui::StatusPaneText(window.statusBar, 1) == kNoHardwareText; }, 10000))
            << "[" << gui::StatusPaneText(window.statusBar, 1) << "]";
        EXPECT_EQ(gui::WindowText(window.modeLabel), "File Viewing Mode");
    }

    // Closes the main window and expects a clean end.
    void Close() {
        ::PostMessageA(window.frame, WM_CLOSE, 0, 0);
        ASSERT_EQ(::WaitForSingleObject(pi.hProcess, 30000), WAIT_OBJECT_0);
        DWORD code = 1;
        ::GetExitCodeProcess(pi.hProcess, &code);
        EXPECT_EQ(code, 0u);
        ::CloseHandle(pi.hThread);
        ::CloseHandle(pi.hProcess);
    }
};

LRESULT SendToFrame(HWND frame, UINT msg, WPARAM wParam, LPARAM lParam) {
    DWORD_PTR result = 0;
    ::SendMessageTimeoutA(frame, msg, wParam, lParam, SMTO_ABORTIFHUNG, 10000, &result);
    return static_cast<LRESULT>(result);
}

// A dialog of the process with this caption.
HWND WaitForDialog(DWORD pid, const std::string& caption, DWORD timeoutMs) {
    return gui::WaitForWindow(
        [&](HWND w) {
            DWORD owner = 0;
            ::GetWindowThreadProcessId(w, &owner);
            return owner == pid && ::IsWindowVisible(w) && gui::WindowText(w) == caption;
        },
        timeoutMs);
}

void PressCtrlS(HWND frame) {
    ::SetForegroundWindow(frame);
    INPUT keys[4] = {};
    for (INPUT& k : keys) k.type = INPUT_KEYBOARD;
    keys[0].ki.wVk = VK_CONTROL;
    keys[1].ki.wVk = 'S';
    keys[2].ki.wVk = 'S';
    keys[2].ki.dwFlags = KEYEVENTF_KEYUP;
    keys[3].ki.wVk = VK_CONTROL;
    keys[3].ki.dwFlags = KEYEVENTF_KEYUP;
    ::SendInput(4, keys, sizeof(INPUT));
}

TEST(ProgramStartGuiTest, FileViewingModeSystemEventsSaveAsAndRestoredWindow) {
    gui::StartWatchdog(170);
    gui::DeleteProgramProfile();
    RunningProgram program;
    ASSERT_NO_FATAL_FAILURE(program.Start(true));
    HWND frame = program.window.frame;
    EXPECT_EQ(gui::ToolBarIds(program.window.toolBar), gui::ExpectedToolBarIds());
    SendToFrame(frame, WM_NULL, 0, 0);
    gui::SaveScreenshot(frame, gui::ArtifactPath("main_window_no_device.png"));

    // The computer may not sleep while the program runs; nothing else happens.
    EXPECT_EQ(SendToFrame(frame, WM_POWERBROADCAST, 0 /*PBT_APMQUERYSUSPEND*/, 0),
              static_cast<LRESULT>(BROADCAST_QUERY_DENY));
    SendToFrame(frame, WM_POWERBROADCAST, PBT_APMSUSPEND, 0);
    SendToFrame(frame, WM_POWERBROADCAST, PBT_APMRESUMEAUTOMATIC, 0);
    EXPECT_EQ(gui::WaitForMessageBox(300, program.pi.dwProcessId).window, nullptr);

    // The session's end saves the profile, with the frame's rectangle.
    ::SetWindowPos(frame, nullptr, 40, 50, 700, 520, SWP_NOZORDER | SWP_NOACTIVATE);
    SendToFrame(frame, WM_NULL, 0, 0);
    EXPECT_EQ(SendToFrame(frame, WM_QUERYENDSESSION, 0, 0), TRUE);
    SendToFrame(frame, WM_ENDSESSION, TRUE, 0);
    DWORD x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    EXPECT_TRUE(gui::ReadProfileInt("Display", "WindowX1", &x1));
    EXPECT_TRUE(gui::ReadProfileInt("Display", "WindowY1", &y1));
    EXPECT_TRUE(gui::ReadProfileInt("Display", "WindowX2", &x2));
    EXPECT_TRUE(gui::ReadProfileInt("Display", "WindowY2", &y2));
    EXPECT_EQ(x1, 40u);
    EXPECT_EQ(y1, 50u);
    EXPECT_EQ(x2, 700u);
    EXPECT_EQ(y2, 520u);

    // Ctrl+S on a new document asks for a name; the name "a.txt" is saved as "a.txt.bhu".
    char temp[MAX_PATH] = {};
    ::GetTempPathA(sizeof temp, temp);
    const std::string typed = std::string(temp) + "ts770_shell_test_a.txt";
    const std::string written = typed + ".bhu";
    ::DeleteFileA(written.c_str());
    PressCtrlS(frame);
    HWND saveAs = WaitForDialog(program.pi.dwProcessId, "Save As", 10000);
    ASSERT_NE(saveAs, nullptr);
    gui::SaveScreenshot(saveAs, gui::ArtifactPath("main_window_save_as.png"));
    HWND nameBox = gui::FindChildWithId(saveAs, 0x47C);  // the file-name box
    ASSERT_NE(nameBox, nullptr);
    ::SendMessageTimeoutA(nameBox, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(typed.c_str()),
                          SMTO_ABORTIFHUNG, 2000, nullptr);
    ::PostMessageA(saveAs, WM_COMMAND, IDOK, 0);
    EXPECT_TRUE(gui::WaitForWindowGone(saveAs, 10000));
    EXPECT_TRUE(gui::WaitUntil(
        [&] { return ::GetFileAttributesA(written.c_str()) != INVALID_FILE_ATTRIBUTES; }, 10000));
    EXPECT_EQ(::GetFileAttributesA(typed.c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_TRUE(gui::WaitUntil([&] { return gui::WindowText(frame).rfind(written, 0) == 0; }, 5000))
        << gui::WindowText(frame);
    EXPECT_EQ(gui::ReadProfileString("Recent File List", "File1"), written);

    program.Close();

    // The next start restores the rectangle saved at close, and opens the saved file
    // named on the command line in upper case.
    DWORD closeX1 = 0, closeX2 = 0;
    EXPECT_TRUE(gui::ReadProfileInt("Display", "WindowX1", &closeX1));
    EXPECT_TRUE(gui::ReadProfileInt("Display", "WindowX2", &closeX2));
    std::string upper = written;
    for (char& c : upper) c = static_cast<char>(::toupper(static_cast<unsigned char>(c)));
    RunningProgram again;
    // The reader reads it (its own message: an empty data set is no data), so the
    // upper-case name matched; the document stays the empty one.
    ASSERT_NO_FATAL_FAILURE(
        again.Start(false, "\"" + upper + "\"", "This file cannot be opened as it carries no"));
    RECT r{};
    ::GetWindowRect(again.window.frame, &r);
    EXPECT_EQ(r.left, static_cast<LONG>(closeX1));
    EXPECT_EQ(r.right - r.left, static_cast<LONG>(closeX2));
    EXPECT_EQ(gui::WindowText(again.window.frame), "Tessarin 770 - Tessarin 770");
    again.Close();
    ::DeleteFileA(written.c_str());
}

TEST(ProgramStartGuiTest, UnopenableCommandLineFilesLeaveAMessageAndAnEmptyDocument) {
    gui::StartWatchdog(100);
    const struct {
        const char* name;
        const char* box;
    } cases[] = {
        {"Z:\\nonexistent\\run1.bhu", "Unable to open Z:\\nonexistent\\run1.bhu  "},
        {"Z:\\nonexistent\\run1.dat", "Unable to open Z:\\nonexistent\\run1.dat\n"},
    };
    for (const auto& c : cases) {
        RunningProgram program;
        ASSERT_NO_FATAL_FAILURE(program.Start(false, c.name, c.box));
        EXPECT_EQ(gui::WindowText(program.window.frame), "Tessarin 770 - Tessarin 770");
        program.Close();
    }
}

}  // namespace
