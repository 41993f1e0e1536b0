#pragma once
// Folders of a window test and the system's file dialogs that point into them.
#include <windows.h>

#include <string>

#include "gui_harness.h"

namespace gui {

// Removes every file of the folder, then the folder.
inline void RemoveFolder(const std::string& folder) {
    WIN32_FIND_DATAA found;
    HANDLE find = ::FindFirstFileA((folder + "\\*").c_str(), &found);
    if (find != INVALID_HANDLE_VALUE) {
        do {
            ::DeleteFileA((folder + "\\" + found.cFileName).c_str());
        } while (::FindNextFileA(find, &found));
        ::FindClose(find);
    }
    ::RemoveDirectoryA(folder.c_str());
}

// Answers the system's open or save dialog owned by owner with path; the problems seen.
inline std::string AnswerFileDialog(HWND owner, const std::string& path, DWORD timeoutMs) {
    HWND box = WaitForWindow(
        [owner](HWND w) {
            return ::GetWindow(w, GW_OWNER) == owner && ClassName(w) == "#32770" &&
                   ::IsWindowVisible(w) && !IsMessageBox(w);
        },
        timeoutMs);
    if (box == nullptr) return "no file dialog; ";
    int field = 0;
    for (int id : {0x480 /* edt1 */, 0x47c /* cmb13 */}) {
        if (::GetDlgItem(box, id) != nullptr) field = id;
    }
    if (field == 0) return "file dialog has no name field; ";
    SetControlText(box, field, path);
    ClickButton(box, IDOK);
    if (!WaitForWindowGone(box, timeoutMs)) return "file dialog stayed open; ";
    return "";
}

}  // namespace gui
