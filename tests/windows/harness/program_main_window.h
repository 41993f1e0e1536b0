#pragma once
// The running Tessarin770's main window as a test sees it: the frame, its tool bar,
// status bar and mode label, the texts the program shows there, and its profile.

#include <windows.h>

#include <string>
#include <vector>

#include "gui_harness.h"
#include "remote_controls.h"

namespace gui {

struct ProgramMainWindow {
    HWND frame = nullptr;
    HWND toolBar = nullptr;
    HWND statusBar = nullptr;
    HWND modeLabel = nullptr;
};

// The visible main window (a frame with a menu) of process pid; frame null on timeout.
inline ProgramMainWindow WaitForProgramMainWindow(DWORD pid, DWORD timeoutMs) {
    ProgramMainWindow w;
    w.frame = WaitForWindow(
        [pid](HWND h) {
            DWORD owner = 0;
            ::GetWindowThreadProcessId(h, &owner);
            return owner == pid && ::IsWindowVisible(h) && ::GetMenu(h) != nullptr &&
                   ClassName(h).rfind("Ts770Wnd", 0) == 0;
        },
        timeoutMs);
    if (!w.frame) return w;
    w.toolBar = FindChildOfClass(w.frame, "ToolbarWindow32");
    w.statusBar = FindChildOfClass(w.frame, "msctls_statusbar32");
    if (w.toolBar) w.modeLabel = FindChildWithId(w.toolBar, 0xFFFF);
    return w;
}

// How long a test waits for the program to answer a command or finish a step. Waits end
// as soon as the answer shows, so the bound only matters on a heavily loaded machine.
constexpr DWORD kAnswerMs = 30000;

// Polls until check() holds; false on timeout.
template <class Check>
bool WaitUntil(Check check, DWORD timeoutMs) {
    const DWORD start = ::GetTickCount();
    while (!check()) {
        if (::GetTickCount() - start > timeoutMs) return false;
        ::Sleep(20);
    }
    return true;
}

// A value of the program's profile (HKCU\Software\Brondvale\Tessarin 770\<section>).
inline bool ReadProfileInt(const char* section, const char* key, DWORD* value) {
    std::string path = std::string("Software\\Brondvale\\Tessarin 770\\") + section;
    DWORD size = sizeof *value;
    return ::RegGetValueA(HKEY_CURRENT_USER, path.c_str(), key, RRF_RT_REG_DWORD, nullptr, value,
                          &size) == ERROR_SUCCESS;
}
inline std::string ReadProfileString(const char* section, const char* key) {
    std::string path = std::string("Software\\Brondvale\\Tessarin 770\\") + section;
    char text[1024] = {};
    DWORD size = sizeof text;
    if (::RegGetValueA(HKEY_CURRENT_USER, path.c_str(), key, RRF_RT_REG_SZ, nullptr, text, &size) !=
        ERROR_SUCCESS) {
        return {};
    }
    return text;
}
inline void DeleteProgramProfile() {
    ::RegDeleteTreeA(HKEY_CURRENT_USER, "Software\\Brondvale\\Tessarin 770");
}

// The tool-bar ids in order (0 for gaps) the program shows.
inline std::vector<int> ExpectedToolBarIds() {
    return {57600, 57601, 57603, 0, 57634, 0,     57607, 0,     57664, 57669,
            0,     32806, 32798, 0, 32779, 32780, 0,     32774, 32783, 0,
            32794, 32811, 32810, 0, 32799, 0,     32792, 0,     32816};
}

}  // namespace gui
