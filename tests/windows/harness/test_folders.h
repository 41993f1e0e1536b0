#pragma once
// Folders of a window test and the system's file dialogs that point into them.
#include <windows.h>

#include <string>

#include "gui_harness.h"

namespace gui {

// Removes everything in the folder (whatever the names), then the folder.
inline void RemoveFolder(const std::wstring& folder) {
    WIN32_FIND_DATAW found;
    HANDLE find = ::FindFirstFileW((folder + L"\\*").c_str(), &found);
    if (find != INVALID_HANDLE_VALUE) {
        do {
            const std::wstring name = found.cFileName;
            if (name == L"." || name == L"..") continue;
            if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
                RemoveFolder(folder + L"\\" + name);
            } else {
                ::DeleteFileW((folder + L"\\" + name).c_str());
            }
        } while (::FindNextFileW(find, &found));
        ::FindClose(find);
    }
    ::RemoveDirectoryW(folder.c_str());
}

inline void RemoveFolder(const std::string& folder) {
    const int chars = ::MultiByteToWideChar(CP_ACP, 0, folder.c_str(), -1, nullptr, 0);
    if (chars <= 1) return;
    std::wstring wide(static_cast<size_t>(chars), L'\0');
    ::MultiByteToWideChar(CP_ACP, 0, folder.c_str(), -1, &wide[0], chars);
    wide.resize(static_cast<size_t>(chars) - 1);
    RemoveFolder(wide);
}

// Answers the system's open or save dialog owned by owner with the name that
// setName types into its name field; the problems seen.
template <typename SetName>
std::string AnswerFileDialogWith(HWND owner, DWORD timeoutMs, SetName setName) {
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
    setName(box, field);
    ClickButton(box, IDOK);
    if (!WaitForWindowGone(box, timeoutMs)) return "file dialog stayed open; ";
    return "";
}

// Answers the system's open or save dialog owned by owner with path; the problems seen.
inline std::string AnswerFileDialog(HWND owner, const std::string& path, DWORD timeoutMs) {
    return AnswerFileDialogWith(owner, timeoutMs,
                                [&path](HWND box, int field) { SetControlText(box, field, path); });
}

// The same with a name typed in wide characters, as a user can type any name.
inline std::string AnswerFileDialog(HWND owner, const std::wstring& path, DWORD timeoutMs) {
    return AnswerFileDialogWith(owner, timeoutMs, [&path](HWND box, int field) {
        ::SendMessageTimeoutW(::GetDlgItem(box, field), WM_SETTEXT, 0,
                              reinterpret_cast<LPARAM>(path.c_str()), SMTO_ABORTIFHUNG, 2000,
                              nullptr);
    });
}

}  // namespace gui
