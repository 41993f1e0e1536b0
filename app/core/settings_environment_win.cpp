/*
 * Implements the settings environment over Win32: virtual-screen metrics, the current directory,
 * the shell's Documents folder, the main window's rectangle and multibyte-aware lower-casing. The
 * main window is a file-level handle set by SetMainWindow; until it is set, or once that window no
 * longer exists, the active window is used instead.
 */
#include <mbstring.h>
#include <shlobj.h>
#include <windows.h>

#include <vector>

#include "settings_environment.h"

ScreenSize WindowsSettingsEnvironment::VirtualScreenSize() {
    return {GetSystemMetrics(SM_CXVIRTUALSCREEN), GetSystemMetrics(SM_CYVIRTUALSCREEN)};
}

bool WindowsSettingsEnvironment::SetWorkingDirectory(const std::string& folder) {
    // An empty folder is refused before the system is asked.
    return !folder.empty() && SetCurrentDirectoryA(folder.c_str()) != FALSE;
}

std::string WindowsSettingsEnvironment::DocumentsFolder() {
    LPITEMIDLIST items = nullptr;
    if (SHGetSpecialFolderLocation(nullptr, CSIDL_PERSONAL, &items) != S_OK || items == nullptr) {
        return "";
    }
    char path[MAX_PATH] = {};
    const bool found = SHGetPathFromIDListA(items, path) != FALSE;
    // The item list is freed whether or not a path was found for it.
    CoTaskMemFree(items);
    return found ? std::string(path) : std::string();
}

namespace {
HWND g_mainWindow = nullptr;
}

void WindowsSettingsEnvironment::SetMainWindow(void* window) {
    g_mainWindow = static_cast<HWND>(window);
}

bool WindowsSettingsEnvironment::ActiveWindowRect(WindowRect& rect) {
    HWND window =
        g_mainWindow != nullptr && IsWindow(g_mainWindow) ? g_mainWindow : GetActiveWindow();
    if (window == nullptr) return false;
    // A minimised window is restored first so that GetWindowRect returns its normal rectangle, not
    // the minimised one.
    if (IsIconic(window)) ShowWindow(window, SW_RESTORE);
    RECT r;
    if (!GetWindowRect(window, &r)) return false;
    rect = {r.left, r.top, r.right, r.bottom};
    return true;
}

std::string WindowsSettingsEnvironment::LowerCase(const std::string& text) {
    std::vector<unsigned char> buffer(text.begin(), text.end());
    // _mbslwr_s needs a terminated buffer; its size counts the terminator.
    buffer.push_back('\0');
    _mbslwr_s(buffer.data(), buffer.size());
    return std::string(reinterpret_cast<const char*>(buffer.data()));
}
