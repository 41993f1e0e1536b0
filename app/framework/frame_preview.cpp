// The frame's print-preview mode: the preview view in place of the previewed one, the
// preview bar at the top, menu, accelerators and tool bar away until it ends.
#include "app_object.h"
#include "document.h"
#include "frame_wnd.h"
#include "preview_view.h"

namespace {
// The string resource with the failure text. DoPrintPreview uses a fixed text when it loads empty.
constexpr UINT kIdsCommandFailed = 61705;
}  // namespace

// One preview groups the state saved at its start, the bar and the preview view. ClosePrintPreview
// can then keep all three as one object in m_endedPreview.
struct CFrameWnd::PreviewSession {
    CPrintPreviewState state;
    std::unique_ptr<CDialogBar> bar;
    std::unique_ptr<CPreviewView> view;
};

// Defined here, where PreviewSession is complete, as destroying a unique_ptr<PreviewSession>
// member requires.
CFrameWnd::CFrameWnd() = default;

// The preview's windows are children of this frame: they go before its own window.
CFrameWnd::~CFrameWnd() = default;

CPreviewView* CFrameWnd::GetPreview() const {
    return m_preview ? m_preview->view.get() : nullptr;
}

BOOL CFrameWnd::BeginPrintPreview(UINT barId, CView* printView, const PreviewFactory& makePreview) {
    // Refused when a preview is already running, or when there is no window, no print view or no
    // factory.
    if (!m_hWnd || m_preview || printView == nullptr || !makePreview) return FALSE;
    // Frees a session that ended earlier before a new one starts.
    DeleteEndedPreview();
    auto session = std::make_unique<PreviewSession>();
    session->view = makePreview();
    // The early returns up to OnSetPreviewMode leave the frame unchanged; the local session is
    // simply dropped.
    if (!session->view || !session->view->SetPrintView(printView)) return FALSE;
    session->bar = std::make_unique<CDialogBar>();
    if (!session->bar->Create(this, barId)) return FALSE;
    session->view->SetToolBar(session->bar.get());
    session->state.viewActive = printView;
    // Hides the menu, accelerators, tool bar and print view, and saves them in the session's
    // state.
    OnSetPreviewMode(TRUE, &session->state);
    m_preview = std::move(session);
    CPreviewView* preview = m_preview->view.get();
    // On failure the steps are undone in reverse: the bar is destroyed, the print view is active
    // again, the mode is restored and the layout is recalculated.
    if (!preview->Create(this, printView->GetDocument())) {
        m_preview->bar->DestroyWindow();
        SetActiveView(printView);
        OnSetPreviewMode(FALSE, &m_preview->state);
        m_preview.reset();
        RecalcLayout();
        return FALSE;
    }
    m_preview->bar->ShowWindow(SW_SHOW);
    RecalcLayout();
    ::SetFocus(preview->m_hWnd);
    m_preview->bar->UpdateButtons();
    return TRUE;
}

void CFrameWnd::ClosePrintPreview() {
    if (!m_preview) return;
    DeleteEndedPreview();
    std::unique_ptr<PreviewSession> session = std::move(m_preview);
    CPreviewView* preview = session->view.get();
    // The preview leaves the document's view list, so UpdateAllViews no longer reaches it.
    if (CDocument* doc = preview->GetDocument()) doc->RemoveView(preview);
    SetActiveView(session->state.viewActive);
    OnSetPreviewMode(FALSE, &session->state);
    // The preview may be inside its own command handler: its windows go now, its
    // objects once that message is done.
    preview->DestroyWindow();
    session->bar->DestroyWindow();
    // The parked session stays until DeleteEndedPreview, which also runs at the start of the next
    // preview or close.
    m_endedPreview = std::move(session);
    PostMessage(kPreviewEndedMessage);
    RecalcLayout();
    if (CView* view = GetActiveView()) {
        ::SetFocus(view->m_hWnd);
        view->Invalidate();
    }
}

void CFrameWnd::DeleteEndedPreview() {
    m_endedPreview.reset();
}

void CFrameWnd::OnSetPreviewMode(BOOL preview, CPrintPreviewState* state) {
    CToolBar* toolBar = GetToolBar();
    if (preview) {
        // Each item is saved here, and the other branch puts back only what was saved.
        state->menu = ::GetMenu(m_hWnd);
        ::SetMenu(m_hWnd, nullptr);
        state->accelerators = m_hAccelTable;
        m_hAccelTable = nullptr;
        // The tool bar is shown again on exit only if it was visible at entry.
        state->toolBarShown = toolBar && toolBar->m_hWnd && toolBar->IsWindowVisible();
        if (state->toolBarShown) toolBar->ShowWindow(SW_HIDE);
        if (state->viewActive && state->viewActive->m_hWnd) state->viewActive->ShowWindow(SW_HIDE);
        return;
    }
    if (state->menu) ::SetMenu(m_hWnd, state->menu);
    m_hAccelTable = state->accelerators;
    if (state->toolBarShown && toolBar && toolBar->m_hWnd) toolBar->ShowWindow(SW_SHOW);
    if (state->viewActive && state->viewActive->m_hWnd) state->viewActive->ShowWindow(SW_SHOW);
}

int CFrameWnd::PreviewBarHeight(const RECT& client) {
    // The bar spans the top of the client area at its own height, and the caller gets that height
    // back; with no preview the height is 0.
    if (!m_preview || !m_preview->bar->m_hWnd) return 0;
    const int height = m_preview->bar->Height();
    m_preview->bar->MoveWindow(client.left, client.top, client.right - client.left, height);
    return height;
}

void CFrameWnd::UpdatePreviewBar() {
    if (m_preview) m_preview->bar->UpdateButtons();
}

BOOL CView::DoPrintPreview(UINT barId, const CFrameWnd::PreviewFactory& makePreview) {
    CFrameWnd* frame = GetParentFrame();
    if (frame && frame->BeginPrintPreview(barId, this, makePreview)) return TRUE;
    // Used when the failure string cannot be loaded.
    std::string text = AfxLoadString(kIdsCommandFailed);
    if (text.empty()) text = "Command failed.";
    AfxMessageBox(text, MB_OK | MB_ICONEXCLAMATION);
    return FALSE;
}
