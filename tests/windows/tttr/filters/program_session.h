#pragma once
// The real Tessarin770 on an emulated instrument, as the filtered and correlating
// dialog tests drive it: started with a recording folder of its own, its main window
// READY, a dialog opened by its menu command, the controls set as a user sets them,
// and the program closed at the end (killed when it hangs).
#include <gtest/gtest.h>
#include <windows.h>
// (needs windows.h first)
#include <commctrl.h>

#include <string>

#include "gui_harness.h"
#include "program_main_window.h"
#include "program_under_test.h"
#include "resource.h"
#include "test_folders.h"

namespace program {

using gui::RemoveFolder;

constexpr DWORD kWaitMs = 30000;
// The status pane once the instrument is set up: without a sync the program asks to
// check its warnings.
constexpr const char* kReadyText = "                                   READY";
constexpr const char* kWarningsText = "                           CHECK WARNINGS      --->";
constexpr const char* kFiltCaption = "Tessarin 770 Filtered TTTR Mode";
constexpr const char* kCorrCaption = "TTTR Mode Real-Time Correlator";

inline bool IsChecked(HWND dialog, int id) {
    return ::SendDlgItemMessageA(dialog, id, BM_GETCHECK, 0, 0) == BST_CHECKED;
}
inline bool IsEnabled(HWND dialog, int id) {
    return ::IsWindowEnabled(::GetDlgItem(dialog, id)) != FALSE;
}
// Ticks or clears a check box; the dialog reads the boxes when it applies them.
inline void SetCheck(HWND dialog, int id, bool on) {
    ::SendDlgItemMessageA(dialog, id, BM_SETCHECK, on ? BST_CHECKED : BST_UNCHECKED, 0);
}
// Ticks or clears a check box the dialog reacts to at once: as a click.
inline void ClickCheckTo(HWND dialog, int id, bool on) {
    SetCheck(dialog, id, on);
    ::PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                   reinterpret_cast<LPARAM>(::GetDlgItem(dialog, id)));
}
inline bool WaitForEnabled(HWND dialog, int id, bool enabled, DWORD timeoutMs = kWaitMs) {
    return gui::WaitUntil([&] { return IsEnabled(dialog, id) == enabled; }, timeoutMs);
}

// The mode radios as a click on one of them.
inline void SetMode(HWND dialog, int mode) {
    SetCheck(dialog, mode == 3 ? IDC_TTTR_T2 : IDC_TTTR_T3, false);
    ClickCheckTo(dialog, mode == 3 ? IDC_TTTR_T3 : IDC_TTTR_T2, true);
}

// Repaints the window and all its children, then saves what the screen shows of it.
inline void Snapshot(HWND window, const std::string& fileName) {
    ::RedrawWindow(window, nullptr, nullptr,
                   RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    gui::SaveScreenshot(window, gui::ArtifactPath(fileName));
}

inline std::string AnswerFileDialog(HWND owner, const std::string& path) {
    return gui::AnswerFileDialog(owner, path, kWaitMs);
}

class ProgramTest : public ::testing::Test {
  protected:
    void SetUp() override {
        gui::StartWatchdog(300);
        char base[MAX_PATH] = {};
        ::GetTempPathA(MAX_PATH, base);
        folder = std::string(base) + "ts770filt" + std::to_string(::GetCurrentProcessId());
        RemoveFolder(folder);
        ::CreateDirectoryA(folder.c_str(), nullptr);
        // The dialogs record into the last TTTR folder of the profile.
        ::RegSetKeyValueA(HKEY_CURRENT_USER, "Software\\Brondvale\\Tessarin 770\\FileLoadSave",
                          "LastPathTTTRMode", REG_SZ, folder.c_str(),
                          static_cast<DWORD>(folder.size() + 1));
        ASSERT_NO_FATAL_FAILURE(gui::StartProgramUnderTest(&pi));
        window = gui::WaitForProgramMainWindow(pi.dwProcessId, 90000);
        ASSERT_NE(window.frame, nullptr);
        ASSERT_TRUE(gui::WaitUntil(
            [&] {
                const std::string pane = gui::StatusPaneText(window.statusBar, 1);
                return pane == kReadyText || pane == kWarningsText;
            },
            kWaitMs))
            << "[" << gui::StatusPaneText(window.statusBar, 1) << "]";
    }

    void TearDown() override {
        if (pi.hProcess != nullptr) {
            CloseProgram();
            ::CloseHandle(pi.hThread);
            ::CloseHandle(pi.hProcess);
        }
        RemoveFolder(folder);
    }

    // Close, answering "save changes" with No; killed when it does not end.
    void CloseProgram() {
        if (::WaitForSingleObject(pi.hProcess, 0) == WAIT_TIMEOUT && window.frame) {
            ::PostMessageA(window.frame, WM_CLOSE, 0, 0);
            const DWORD start = ::GetTickCount();
            while (::WaitForSingleObject(pi.hProcess, 50) == WAIT_TIMEOUT &&
                   ::GetTickCount() - start < 20000) {
                const gui::MessageBoxSeen box = gui::WaitForMessageBox(0, pi.dwProcessId);
                if (box.window) gui::AnswerMessageBox(box, IDNO);
            }
        }
        if (::WaitForSingleObject(pi.hProcess, 0) == WAIT_TIMEOUT) {
            ADD_FAILURE() << "the program did not end";
            ::TerminateProcess(pi.hProcess, 1);
        }
    }

    // Opens a dialog by its menu command; null when it does not show.
    HWND OpenDialog(UINT command, const std::string& caption) {
        EXPECT_TRUE(gui::WaitUntil(
            [&] { return ::SendMessageA(window.toolBar, TB_ISBUTTONENABLED, command, 0) != 0; },
            kWaitMs));
        ::PostMessageA(window.frame, WM_COMMAND, MAKEWPARAM(command, 0), 0);
        const DWORD pid = pi.dwProcessId;
        return gui::WaitForWindow(
            [pid, &caption](HWND h) {
                DWORD owner = 0;
                ::GetWindowThreadProcessId(h, &owner);
                return owner == pid && ::IsWindowVisible(h) && gui::WindowText(h) == caption;
            },
            kWaitMs);
    }

    // The instrument is set up in the dialog's mode.
    bool WaitReady(HWND dialog) {
        return gui::WaitUntil(
            [&] { return gui::ControlText(dialog, IDC_TTTR_STATUS) == "ready to start"; }, kWaitMs);
    }

    // Closes a dialog with EXIT; false when it stays.
    bool Exit(HWND dialog) {
        ::PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
        return gui::WaitForWindowGone(dialog, kWaitMs);
    }

    // A box the program shows now (fails the test) or none.
    void ExpectNoBox() {
        const gui::MessageBoxSeen box = gui::WaitForMessageBox(0, pi.dwProcessId);
        if (box.window) {
            ADD_FAILURE() << "unexpected box: " << box.text;
            gui::AnswerMessageBox(box, box.buttons.empty() ? IDOK : box.buttons[0]);
        }
    }

    std::string File(const char* name) const { return folder + "\\" + name; }

    PROCESS_INFORMATION pi{};
    gui::ProgramMainWindow window;
    std::string folder;
};

}  // namespace program
