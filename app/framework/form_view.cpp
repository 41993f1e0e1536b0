#include "form_view.h"

#include "gdi.h"

INT_PTR CALLBACK FrameworkDialogProc(HWND, UINT, WPARAM, LPARAM);

BOOL CFormView::CreateViewWindow(HWND parent, UINT id) {
    HWND hwnd = ::CreateDialogParamA(::GetModuleHandleA(nullptr), MAKEINTRESOURCEA(m_templateId),
                                     parent, FrameworkDialogProc,
                                     reinterpret_cast<LPARAM>(static_cast<CWnd*>(this)));
    if (!hwnd) return FALSE;
    RECT r{};
    ::GetWindowRect(hwnd, &r);
    m_formSize = SIZE{r.right - r.left, r.bottom - r.top};
    ::SetWindowLongPtrA(hwnd, GWLP_ID, static_cast<LONG_PTR>(id));
    ::SetWindowLongA(hwnd, GWL_STYLE,
                     ::GetWindowLongA(hwnd, GWL_STYLE) | WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS);
    ::ShowWindow(hwnd, SW_SHOW);
    return TRUE;
}

void CFormView::OnPaint() {
    CPaintDC dc(this);
    OnPrepareDC(dc, nullptr);
    OnDraw(dc);
}
