#include "support_request.h"

#include <ole2.h>
#include <richedit.h>
#include <shellapi.h>

#include "plain_rich_edit.h"
#include "resource.h"
#include "support_page.h"

CSupportRequest::CSupportRequest(const std::string& text, CWnd* parent)
    : CDialog(IDD_SUPPORT_REQUEST, parent), m_text(text) {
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
    // The control copies what it shows: its paragraphs with Windows line ends (CR LF),
    // which every program the user pastes into takes as line breaks.
    m_richEdit.SendMessage(EM_SETSEL, 0, -1);
    m_richEdit.SendMessage(WM_COPY);
    // The control hands the clipboard a data object that renders on request; flushed,
    // the text stays there after the dialog and its control are gone.
    ::OleFlushClipboard();
    ::SetFocus(::GetDlgItem(m_hWnd, IDOK));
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
    Default();
    m_richEdit.SendMessage(EM_SETSEL, 0, 0);  // the text stays on the clipboard
}

void CSupportRequest::OnOpenSupportPage() {
    ::ShellExecuteA(m_hWnd, "open", support::kSupportPageUrl, nullptr, nullptr, SW_SHOWNORMAL);
}
