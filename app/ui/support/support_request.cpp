/*
 * Shows a support request dialog with assembled text in a rich edit control and puts that same
 * text on the clipboard when it opens. A button opens the support page through the shell.
 * CopyTextToClipboard writes plain text; when it fails, the dialog falls back to the control's own
 * copy of the full selection.
 */
#include "support_request.h"

#include <richedit.h>
#include <shellapi.h>

#include <cstring>

#include "plain_rich_edit.h"
#include "resource.h"
#include "support_page.h"

CSupportRequest::CSupportRequest(const std::string& text, CWnd* parent)
    : CDialog(IDD_SUPPORT_REQUEST, parent), m_text(text) {
    // The rich edit library has to be loaded before the dialog template creates its control.
    EnsureRichEditLoaded();
    AddCommand(IDC_OPEN_SUPPORT_PAGE, [this] { OnOpenSupportPage(); });
}

void CSupportRequest::DoDataExchange(CDataExchange* dx) {
    CDialog::DoDataExchange(dx);
    DDX_Control(dx, IDC_SUPPORT_TEXT, m_richEdit);
}

BOOL CSupportRequest::OnInitDialog() {
    CDialog::OnInitDialog();
    SetDlgItemText(IDC_SUPPORT_NOTICE, support::ClipboardNotice());
    SetDlgItemText(IDC_SUPPORT_BUTTON_NOTICE, support::kButtonNotice);
    SetPlainRichText(m_richEdit.m_hWnd, m_text);
    // Everything is selected so that a fallback WM_COPY copies the whole text.
    m_richEdit.SendMessage(EM_SETSEL, 0, -1);
    // The control's own copy would turn line ends into its paragraph marks; the
    // clipboard gets the text exactly as the program assembled it.
    if (!CopyTextToClipboard(m_hWnd, m_text)) m_richEdit.SendMessage(WM_COPY);
    ::SetFocus(::GetDlgItem(m_hWnd, IDOK));
    // Returns FALSE because the focus has already been set on OK.
    return FALSE;
}

bool CSupportRequest::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    if (msg == WM_SHOWWINDOW) {
        OnShowWindow(static_cast<BOOL>(wParam), static_cast<UINT>(lParam));
        *result = 0;
        return true;
    }
    return CDialog::OnMessage(msg, wParam, lParam, result);
}

void CSupportRequest::OnShowWindow(BOOL /*show*/, UINT /*status*/) {
    // Default lets the dialog show as usual; the select-all is then collapsed to the start.
    Default();
    m_richEdit.SendMessage(EM_SETSEL, 0, 0);  // the text stays on the clipboard
}

void CSupportRequest::OnOpenSupportPage() {
    ::ShellExecuteA(m_hWnd, "open", support::kSupportPageUrl, nullptr, nullptr, SW_SHOWNORMAL);
}

// Returns true only once CF_TEXT has been set. The block holds the text plus its terminator, so ""
// takes one byte. After SetClipboardData succeeds the system owns the block; otherwise it is freed
// here. The clipboard is closed on every path after it has been opened.
bool CopyTextToClipboard(HWND owner, const std::string& text) {
    if (!::OpenClipboard(owner)) return false;
    bool done = false;
    ::EmptyClipboard();
    if (HGLOBAL memory = ::GlobalAlloc(GMEM_MOVEABLE, text.size() + 1)) {
        if (void* bytes = ::GlobalLock(memory)) {
            std::memcpy(bytes, text.c_str(), text.size() + 1);
            ::GlobalUnlock(memory);
            done = ::SetClipboardData(CF_TEXT, memory) != nullptr;
        }
        if (!done) ::GlobalFree(memory);
    }
    ::CloseClipboard();
    return done;
}
