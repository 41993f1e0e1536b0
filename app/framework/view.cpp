/*
 * Ties a view window to its frame and document. Create registers the view with the document, makes
 * the window, makes it the frame's active view and lays the frame out again. OnDestroy and the
 * destructor undo the frame and document links. Screen painting and printing both go through
 * OnPrepareDC and then OnDraw.
 */
#include "view.h"

#include "document.h"
#include "frame_wnd.h"
#include "gdi.h"

CView::~CView() {
    if (m_pDocument) m_pDocument->RemoveView(this);
}

BOOL CView::Create(CFrameWnd* frame, CDocument* document, UINT id) {
    if (!frame || !frame->m_hWnd) return FALSE;
    // The view joins the document before its window exists and leaves it again if the window
    // cannot be made. A failed Create therefore leaves no stale view in the document.
    if (document) document->AddView(this);
    if (!CreateViewWindow(frame->m_hWnd, id)) {
        if (document) document->RemoveView(this);
        return FALSE;
    }
    frame->SetActiveView(this);
    frame->RecalcLayout();
    return TRUE;
}

BOOL CView::CreateViewWindow(HWND parent, UINT id) {
    const char* cls = AfxRegisterWndClass(CS_HREDRAW | CS_VREDRAW, ::LoadCursor(nullptr, IDC_ARROW),
                                          reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1));
    return CreateEx(0, cls, "", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, 0, 0, 0, 0, parent,
                    reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)));
}

CFrameWnd* CView::GetParentFrame() const {
    return dynamic_cast<CFrameWnd*>(GetParent());
}

bool CView::OnCmdMsg(UINT id, CmdRequest request, CCmdUI* ui) {
    if (CWnd::OnCmdMsg(id, request, ui)) return true;
    return m_pDocument && m_pDocument->OnCmdMsg(id, request, ui);
}

void CView::OnUpdate(CView*, LPARAM, void*) {
    Invalidate();
}

void CView::OnPrint(CDC& dc, CPrintInfo& info) {
    OnPrepareDC(dc, &info);
    OnDraw(dc);
}

void CView::OnPaint() {
    CPaintDC dc(this);
    OnPrepareDC(dc, nullptr);
    OnDraw(dc);
}

void CView::OnDestroy() {
    if (auto* frame = dynamic_cast<CFrameWnd*>(GetParent())) {
        if (frame->GetActiveView() == this) frame->SetActiveView(nullptr);
    }
    CWnd::OnDestroy();
}
