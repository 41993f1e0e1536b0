#pragma once
// The system's open and save file dialogs, owned by the program's main window.

#include <windows.h>
// (needs windows.h first)
#include <commdlg.h>

#include <string>

struct FileDialogRequest {
    bool save = false;
    std::string filter;      // "name|pattern|name|pattern||" as the class library writes it
    std::string defaultExt;  // without the dot; "" for none
    std::string fileName;    // proposed name (or folder\\name)
    std::string initialDir;  // "" for the system's choice
    int filterIndex = 1;     // 1-based
    DWORD flags = 0;         // OFN_ flags added to the defaults
    HWND owner = nullptr;    // null: the main window
};

struct FileDialogResult {
    bool ok = false;
    std::string path;
    int filterIndex = 1;
};

FileDialogResult AfxRunFileDialog(const FileDialogRequest& request);
