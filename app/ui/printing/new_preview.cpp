#include "new_preview.h"

#include "resource.h"

CNewPreview::CNewPreview() {
    AddCommand(ID_FILE_PAGE_SETUP, [this] { OnPageSetup(); });
}

int CNewPreview::OnCreate(CREATESTRUCTA& cs) {
    if (CPreviewView::OnCreate(cs) == -1) return -1;
    if (CDialogBar* bar = GetToolBar()) bar->EnableToolTips();
    return 0;
}

void CNewPreview::OnPageSetup() {
    // The view being previewed: the main window's active document, its first view.
    CWinApp* app = AfxGetApp();
    auto* frame = app ? dynamic_cast<CFrameWnd*>(app->m_pMainWnd) : nullptr;
    if (frame == nullptr) frame = GetParentFrame();
    CDocument* doc = frame ? frame->GetActiveDocument() : nullptr;
    if (doc == nullptr || doc->GetViews().empty()) return;
    auto* view = dynamic_cast<PrintOptionsView*>(doc->GetViews().front());
    if (view == nullptr) return;

    m_options = view->GetPrintOptions();
    CPageSetupDlg dialog(GetParentFrame());
    dialog.m_pPreview = this;
    dialog.SetOptions(m_options);
    if (dialog.DoModal() != IDOK) return;
    view->SetPrintOptions(dialog.GetOptions());
    doc->UpdateAllViews(nullptr);
}

void CNewPreview::EditDocumentComment() {
    if (CDocument* doc = GetDocument())
        doc->OnCmdMsg(ID_FILE_COMMENT, CmdRequest::Execute, nullptr);
}
