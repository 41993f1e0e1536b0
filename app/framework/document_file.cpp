// CDocument's file commands: path and title, the save prompt, Save and Save As.
#include <cstdio>

#include "app_object.h"
#include "document.h"
#include "file_dialog.h"
#include "frame_wnd.h"
#include "view.h"

// Only views whose parent is a CFrameWnd refresh a caption; other views are skipped.
void CDocument::SetTitle(const std::string& title) {
    m_strTitle = title;
    for (CView* view : m_views) {
        if (auto* frame = dynamic_cast<CFrameWnd*>(view->GetParent())) frame->OnUpdateFrameTitle();
    }
}

void CDocument::SetPathName(const std::string& path, BOOL addToMRU) {
    m_strPathName = path;
    // The whole path becomes the title, which is empty for a new document until SetTitle runs.
    SetTitle(path);
    if (addToMRU && !path.empty()) {
        if (CWinApp* app = AfxGetApp()) app->AddToRecentFileList(path);
    }
}

std::string CDocument::GetDocString(int index) const {
    size_t start = 0;
    // Skips index separators. For "A\n\nB" with index 2, the first find stops at 1, so start
    // becomes 2. The next find stops at 2, so start becomes 3. The find from 3 fails, and the
    // result is "B". An index past the last separator gives "".
    for (int i = 0; i < index; ++i) {
        start = m_strDocStrings.find('\n', start);
        if (start == std::string::npos) return {};
        ++start;
    }
    const size_t end = m_strDocStrings.find('\n', start);
    return m_strDocStrings.substr(start,
                                  end == std::string::npos ? std::string::npos : end - start);
}

BOOL CDocument::OnOpenDocument(const std::string&) {
    DeleteContents();
    SetModifiedFlag(FALSE);
    return TRUE;
}

BOOL CDocument::OnSaveDocument(const std::string&) {
    SetModifiedFlag(FALSE);
    return TRUE;
}

BOOL CDocument::SaveModified() {
    if (!IsModified()) return TRUE;
    // The prompt names the file alone: "C:\\docs\\plan.txt" becomes "plan.txt". An unsaved
    // document shows its title instead.
    std::string name = m_strPathName.empty() ? GetTitle() : m_strPathName;
    const size_t slash = name.find_last_of("\\/");
    if (slash != std::string::npos) name = name.substr(slash + 1);
    switch (AfxMessageBox("Save changes to " + name + "?", MB_YESNOCANCEL | MB_ICONEXCLAMATION)) {
        case IDYES:
            // The answer is whether the save worked, so a cancelled Save As dialog also stops the
            // caller.
            return DoFileSave();
        case IDNO:
            return TRUE;
        default:
            // Cancel, or closing the box, tells the caller not to go on.
            return FALSE;
    }
}

BOOL CDocument::DoFileSave() {
    return DoSave(m_strPathName);
}

BOOL CDocument::DoSave(const std::string& path, BOOL replace) {
    std::string target = path;
    if (target.empty()) {
        FileDialogRequest request;
        request.save = true;
        const std::string filterName = GetDocString(3);
        const std::string ext = GetDocString(4);  // ".bhu"
        // With filter name "Notes" and extension ".txt", the filter is "Notes|*.txt||" and the
        // default extension is "txt" (substr(1) drops the first character, the dot).
        if (!filterName.empty() && !ext.empty()) {
            request.filter = filterName + "|*" + ext + "||";
            request.defaultExt = ext.substr(1);
        }
        std::string proposal = m_strPathName.empty() ? GetTitle() : m_strPathName;
        // Characters that a file name cannot hold become '_', so that a title can be offered as
        // the proposed name.
        for (char& c : proposal) {
            if (c == '*' || c == '?' || c == '"' || c == '<' || c == '>' || c == '|') c = '_';
        }
        request.fileName = proposal;
        request.flags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT;
        FileDialogResult chosen = AfxRunFileDialog(request);
        if (!chosen.ok) return FALSE;
        target = chosen.path;
    }
    if (!OnSaveDocument(target)) return FALSE;
    // With replace, the path, title and recent-file entry take SavedPathName(target). Without it,
    // the document keeps its old name.
    if (replace) SetPathName(SavedPathName(target));
    return TRUE;
}
