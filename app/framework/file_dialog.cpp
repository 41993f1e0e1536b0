#include "file_dialog.h"

#include <commdlg.h>

#include <vector>

#include "app_object.h"
#include "wnd.h"

FileDialogResult AfxRunFileDialog(const FileDialogRequest& request) {
    // The filter's '|' separators become the NULs the system expects.
    std::vector<char> filter(request.filter.begin(), request.filter.end());
    for (char& c : filter) {
        if (c == '|') c = '\0';
    }
    filter.push_back('\0');
    filter.push_back('\0');
    char file[MAX_PATH * 4] = {};
    lstrcpynA(file, request.fileName.c_str(), sizeof file);

    OPENFILENAMEA ofn{};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = request.owner;
    if (!ofn.hwndOwner && AfxGetApp() && AfxGetApp()->m_pMainWnd) {
        ofn.hwndOwner = AfxGetApp()->m_pMainWnd->m_hWnd;
    }
    ofn.lpstrFilter = request.filter.empty() ? nullptr : filter.data();
    ofn.nFilterIndex = static_cast<DWORD>(request.filterIndex > 0 ? request.filterIndex : 1);
    ofn.lpstrFile = file;
    ofn.nMaxFile = sizeof file;
    ofn.lpstrInitialDir = request.initialDir.empty() ? nullptr : request.initialDir.c_str();
    ofn.lpstrDefExt = request.defaultExt.empty() ? nullptr : request.defaultExt.c_str();
    ofn.Flags = OFN_EXPLORER | OFN_ENABLESIZING | OFN_PATHMUSTEXIST | request.flags;
    if (!request.save) ofn.Flags |= OFN_FILEMUSTEXIST;

    FileDialogResult result;
    result.ok = (request.save ? ::GetSaveFileNameA(&ofn) : ::GetOpenFileNameA(&ofn)) != FALSE;
    if (result.ok) {
        result.path = file;
        result.filterIndex = static_cast<int>(ofn.nFilterIndex);
    }
    return result;
}
