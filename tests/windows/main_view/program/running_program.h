#pragma once
// Tessarin770 started in the emulated-instrument launcher with profile values of the
// test's choosing, until its main window names the instrument; closed cleanly.

#include <gtest/gtest.h>
#include <windows.h>
// (needs windows.h first)
#include <commctrl.h>

#include <string>
#include <utility>
#include <vector>

#include "gui_harness.h"
#include "program_main_window.h"
#include "program_under_test.h"

namespace view_test {

struct ProfileValue {
    const char* section;
    const char* key;
    DWORD value;
};

// An integration of ms milliseconds over 5 ps bins with the whole time axis (65,536
// bins, 328 ns) shown, and more values after these.
inline std::vector<ProfileValue> WholeAxisIntegration(DWORD ms,
                                                      const std::vector<ProfileValue>& more) {
    std::vector<ProfileValue> values = {
        {"ControlPanel", "AcqMode", 1},  {"ControlPanel", "AcqTacq", ms},
        {"ControlPanel", "AcqResol", 0}, {"ControlPanel", "SyncChanOffs", 0},
        {"AxisPanel", "TAxisMin", 0},    {"AxisPanel", "TAxisMax", 328}};
    values.insert(values.end(), more.begin(), more.end());
    return values;
}

inline void WriteProfile(const std::vector<ProfileValue>& values) {
    for (const ProfileValue& v : values) {
        const std::string path = std::string("Software\\Brondvale\\Tessarin 770\\") + v.section;
        ::RegSetKeyValueA(HKEY_CURRENT_USER, path.c_str(), v.key, REG_DWORD, &v.value,
                          sizeof v.value);
    }
}

class RunningProgram {
  public:
    PROCESS_INFORMATION pi{};
    gui::ProgramMainWindow window;
    HWND view = nullptr;

    // Fatal failure when the main window does not come up without a box.
    void Start() {
        ASSERT_NO_FATAL_FAILURE(gui::StartProgramUnderTest(&pi));
        const DWORD start = ::GetTickCount();
        while (!window.frame && ::GetTickCount() - start < 90000) {
            gui::MessageBoxSeen box = gui::WaitForMessageBox(0, pi.dwProcessId);
            if (box.window) {
                ADD_FAILURE() << "unexpected box: " << box.text;
                gui::AnswerMessageBox(box, IDOK);
            }
            window = gui::WaitForProgramMainWindow(pi.dwProcessId, 200);
        }
        ASSERT_NE(window.frame, nullptr);
        ASSERT_NE(window.statusBar, nullptr);
        ASSERT_NE(window.toolBar, nullptr);
        ASSERT_TRUE(gui::WaitUntil(
            [&] { return gui::WindowText(window.modeLabel).rfind("Device S/N ", 0) == 0; }, 20000))
            << gui::WindowText(window.modeLabel);
        view = gui::FindChildWithId(window.frame, 1038);
        if (view) view = ::GetParent(view);
        ASSERT_NE(view, nullptr);
    }

    std::string Status() const { return gui::StatusPaneText(window.statusBar, 1); }
    bool Enabled(int command) const {
        DWORD_PTR result = 0;
        ::SendMessageTimeoutA(window.toolBar, TB_ISBUTTONENABLED, static_cast<WPARAM>(command), 0,
                              SMTO_ABORTIFHUNG, 2000, &result);
        return result != 0;
    }
    // Waits until the program's thread has handled what is queued (paints included).
    void Settle() const {
        DWORD_PTR ignored = 0;
        ::SendMessageTimeoutA(window.frame, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 5000, &ignored);
        ::RedrawWindow(view, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
    }
    // The icon of the status bar's warning pane (a static with an icon).
    HWND WarningIcon() const {
        for (HWND child = ::GetWindow(window.statusBar, GW_CHILD); child;
             child = ::GetWindow(child, GW_HWNDNEXT)) {
            if (gui::ClassName(child) == "Static" && (::GetWindowLongA(child, GWL_STYLE) & SS_ICON))
                return child;
        }
        return nullptr;
    }
    gui::MessageBoxSeen Box(DWORD timeoutMs) const {
        return gui::WaitForMessageBox(timeoutMs, pi.dwProcessId);
    }

    // Closes the main window; the measured data are not saved.
    void Close() {
        ::PostMessageA(window.frame, WM_CLOSE, 0, 0);
        gui::MessageBoxSeen prompt = Box(10000);
        if (prompt.window) {
            EXPECT_EQ(prompt.text.rfind("Save changes to ", 0), 0u) << prompt.text;
            gui::AnswerMessageBox(prompt, IDNO);
        }
        ASSERT_EQ(::WaitForSingleObject(pi.hProcess, 30000), WAIT_OBJECT_0) << "no end";
        DWORD code = 1;
        ::GetExitCodeProcess(pi.hProcess, &code);
        EXPECT_EQ(code, 0u);
    }
    ~RunningProgram() {
        if (pi.hProcess) {
            if (::WaitForSingleObject(pi.hProcess, 0) == WAIT_TIMEOUT)
                ::TerminateProcess(pi.hProcess, 9);
            ::CloseHandle(pi.hThread);
            ::CloseHandle(pi.hProcess);
        }
    }
};

}  // namespace view_test
