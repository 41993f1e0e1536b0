/*
 * Runs the modal comment dialog on a copy of the model's comment. The edit's text is kept in
 * m_comment and m_length on every update and on focus. m_modified is set on any edit, or when the
 * saved text differs from the text the dialog opened with. RunFileComment stores the result only
 * after OK.
 */
#include "edit_comment.h"

#include "beep.h"
#include "comment_text.h"
#include "data_exchange.h"
#include "resource.h"

CEditComment::CEditComment(CWnd* parent) : CDialog(IDD_EDIT_COMMENT, parent) {}

// When saving succeeds, the length is taken and the text compared with m_shown. Otherwise (a load,
// or a save that failed validation) the current text becomes the baseline.
void CEditComment::DoDataExchange(CDataExchange* dx) {
    DDX_Text(dx, IDC_COMMENT_TEXT, m_comment);
    DDV_MaxChars(dx, m_comment, kMaxCommentChars);
    if (dx->m_bSaveAndValidate && !dx->Failed()) {
        // The text as it stands, also when it was set without an edit notification.
        m_length = static_cast<int>(m_comment.size());
        if (m_comment != m_shown) m_modified = 1;
    } else {
        m_shown = m_comment;
    }
}

bool CEditComment::LimitedEdit::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    // Only printable characters and Enter count. Backspace (0x08) and other control characters
    // never beep.
    if (msg == WM_CHAR && (wParam >= 0x20 || wParam == '\r')) {
        DWORD start = 0;
        DWORD end = 0;
        SendMessage(EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
        const LRESULT length = SendMessage(WM_GETTEXTLENGTH);
        const LRESULT limit = SendMessage(EM_GETLIMITTEXT);
        const LRESULT added = wParam == '\r' ? 2 : 1;  // a line break is two characters
        // Selected text is replaced, so it is subtracted. With limit 255 and 255 characters:
        // typing with no selection gives 256 > 255, so it beeps; with 3 selected it gives 253, so
        // no beep. The message still goes on to the edit either way.
        if (length - static_cast<LRESULT>(end - start) + added > limit) AfxBeep(MB_ICONASTERISK);
    }
    return CWnd::OnMessage(msg, wParam, lParam, result);
}

BOOL CEditComment::OnInitDialog() {
    // Subclassed before the base initialisation, so the edit is already hooked when the text is
    // put into it.
    m_edit.SubclassDlgItem(IDC_COMMENT_TEXT, this);
    CDialog::OnInitDialog();
    m_length = static_cast<int>(m_comment.size());
    return TRUE;
}

void CEditComment::TakeText() {
    m_comment = GetDlgItemText(IDC_COMMENT_TEXT);
    m_length = static_cast<int>(m_comment.size());
}

bool CEditComment::OnCommand(int id, int code, HWND control) {
    if (control && id == IDC_COMMENT_TEXT) {
        switch (code) {
            case EN_UPDATE:
                // Any change marks the comment modified and updates the cached text and length.
                m_modified = 1;
                TakeText();
                return true;
            case EN_SETFOCUS:
                TakeText();
                return true;
            default:
                break;
        }
    }
    return CDialog::OnCommand(id, code, control);
}

bool RunFileComment(CWnd* parent, CHistogram& model) {
    CEditComment dialog(parent);
    dialog.m_comment = CommentOfModel(model);
    if (dialog.DoModal() != IDOK) return false;
    // Only the first m_length characters are stored. The return value of StoreComment is the
    // caller's signal to mark the document modified.
    return StoreComment(model,
                        dialog.m_comment.substr(0, static_cast<std::size_t>(dialog.m_length)),
                        dialog.m_modified);
}
