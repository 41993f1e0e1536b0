/*
 * A print preview with a Page Setup command. OnPageSetup copies the view's options into m_options
 * and sets itself as the dialog's preview owner. The dialog then starts from those copies through
 * GetPageSetupOptions. On OK the options go back to the view and all views of the document update.
 */
#include "new_preview.h"

#include "resource.h"

CNewPreview::CNewPreview(PrintOptionsView& printed) : m_printed(printed) {
    AddCommand(ID_FILE_PAGE_SETUP, [this] { OnPageSetup(); });
}

int CNewPreview::OnCreate(CREATESTRUCTA& cs) {
    if (CPreviewView::OnCreate(cs) == -1) return -1;
    if (CDialogBar* bar = GetToolBar()) bar->EnableToolTips();
    return 0;
}

void CNewPreview::OnPageSetup() {
    // The previewed document: its views (this preview among them) show the new options.
    CWinApp* app = AfxGetApp();
    // The main frame's document is used first, then the parent frame's. With no document, nothing
    // opens.
    auto* frame = app ? dynamic_cast<CFrameWnd*>(app->m_pMainWnd) : nullptr;
    if (frame == nullptr) frame = GetParentFrame();
    CDocument* doc = frame ? frame->GetActiveDocument() : nullptr;
    if (doc == nullptr) return;

    m_options = m_printed.GetPrintOptions();
    CPageSetupDlg dialog(GetParentFrame());
    dialog.m_pPreview = this;
    dialog.SetOptions(m_options);
    if (dialog.DoModal() != IDOK) return;
    m_printed.SetPrintOptions(dialog.GetOptions());
    doc->UpdateAllViews(nullptr);
}

void CNewPreview::EditDocumentComment() {
    if (CDocument* doc = GetDocument())
        doc->OnCmdMsg(ID_FILE_COMMENT, CmdRequest::Execute, nullptr);
}
