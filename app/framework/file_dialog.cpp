#include "file_dialog.h"

#include <commdlg.h>

#include <vector>

#include "app_object.h"
#include "code_page_text.h"
#include "wnd.h"

// The dialog runs in wide characters so that the chosen name arrives as the user chose
// it; a name the program's code page cannot hold is refused with a message rather than
// turned into a best-fit path that names another folder or file.
FileDialogResult AfxRunFileDialog(const FileDialogRequest& request) {
    // The filter's '|' separators become the NULs the system expects.
    std::wstring filter = WideTextOf(request.filter);
    for (wchar_t& c : filter) {
        if (c == L'|') c = L'\0';
    }
    filter.push_back(L'\0');
    filter.push_back(L'\0');
    const std::wstring initialDir = WideTextOf(request.initialDir);
    const std::wstring defaultExt = WideTextOf(request.defaultExt);
    std::vector<wchar_t> file(MAX_PATH * 4, L'\0');
    lstrcpynW(file.data(), WideTextOf(request.fileName).c_str(), static_cast<int>(file.size()));

    OPENFILENAMEW ofn{};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = request.owner;
    if (!ofn.hwndOwner && AfxGetApp() && AfxGetApp()->m_pMainWnd) {
        ofn.hwndOwner = AfxGetApp()->m_pMainWnd->m_hWnd;
    }
    ofn.lpstrFilter = request.filter.empty() ? nullptr : filter.c_str();
    ofn.nFilterIndex = static_cast<DWORD>(request.filterIndex > 0 ? request.filterIndex : 1);
    ofn.lpstrFile = file.data();
    ofn.nMaxFile = static_cast<DWORD>(file.size());
    ofn.lpstrInitialDir = initialDir.empty() ? nullptr : initialDir.c_str();
    ofn.lpstrDefExt = defaultExt.empty() ? nullptr : defaultExt.c_str();
    ofn.Flags = OFN_EXPLORER | OFN_ENABLESIZING | OFN_PATHMUSTEXIST | request.flags;
    if (!request.save) ofn.Flags |= OFN_FILEMUSTEXIST;

    FileDialogResult result;
    if ((request.save ? ::GetSaveFileNameW(&ofn) : ::GetOpenFileNameW(&ofn)) == FALSE) {
        return result;
    }
    if (!CodePageTextOf(file.data(), &result.path)) {
        AfxMessageBox(UnheldNameMessage(), MB_OK | MB_ICONEXCLAMATION);
        return result;
    }
    result.ok = true;
    result.filterIndex = static_cast<int>(ofn.nFilterIndex);
    return result;
}
