// CFrameWnd from the program's resources, and its caption.
#include "app_object.h"
#include "document.h"
#include "frame_wnd.h"

BOOL CFrameWnd::LoadFrame(UINT id, DWORD style) {
    HINSTANCE instance = ::GetModuleHandleA(nullptr);
    std::string strings = AfxLoadString(id);
    // Only the text before the first newline becomes the title: "Editor\nrest" gives "Editor".
    // With no newline, find returns npos and the whole string is used.
    m_strTitle = strings.substr(0, strings.find('\n'));
    HICON icon = ::LoadIconA(instance, MAKEINTRESOURCEA(id));
    HMENU menu = ::LoadMenuA(instance, MAKEINTRESOURCEA(id));
    const char* cls = AfxRegisterWndClass(0, ::LoadCursor(nullptr, IDC_ARROW),
                                          reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1), icon);
    RECT rect{CW_USEDEFAULT, CW_USEDEFAULT, 0, 0};
    // The rectangle stays the system default unless an override of PreCreateFrame changes it.
    PreCreateFrame(rect);
    const bool defaultPlace = rect.left == CW_USEDEFAULT;
    if (!CreateEx(0, cls, m_strTitle.c_str(), style, rect.left,
                  defaultPlace ? CW_USEDEFAULT : rect.top,
                  defaultPlace ? CW_USEDEFAULT : rect.right - rect.left,
                  defaultPlace ? CW_USEDEFAULT : rect.bottom - rect.top, nullptr, menu)) {
        if (menu) ::DestroyMenu(menu);
        return FALSE;
    }
    // A missing accelerator resource leaves the table null, which PreTranslateMessage treats as no
    // accelerators; the frame still counts as loaded.
    LoadAccelTable(id);
    return TRUE;
}

void CFrameWnd::OnUpdateFrameTitle() {
    if (!m_hWnd) return;
    CDocument* document = GetActiveDocument();
    std::string caption = m_strTitle;
    if (document && !document->GetTitle().empty()) {
        // A document "Report" with application title "Editor" gives "Report - Editor"; with no
        // application title the caption is just "Report".
        caption = document->GetTitle() + (m_strTitle.empty() ? "" : " - " + m_strTitle);
    }
    // The text is set only when it differs, so a repeated call leaves the caption untouched.
    if (GetWindowText() != caption) SetWindowText(caption);
}
