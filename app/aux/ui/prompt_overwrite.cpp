/*
 * A modal choice dialog: OnInitDialog fills the message and question and shows the discard button
 * only when showDiscard is nonzero. OK ends it with kSaveAs, and the overwrite and discard buttons
 * end it with their own results.
 */
#include "prompt_overwrite.h"

#include "resource.h"

CPromptOverwrite::CPromptOverwrite(CWnd* parent, const std::string& message,
                                   const std::string& question, int showDiscard)
    : CDialog(IDD_PROMPT_OVERWRITE, parent),
      m_message(message),
      m_question(question),
      m_showDiscard(showDiscard) {}

BOOL CPromptOverwrite::OnInitDialog() {
    CDialog::OnInitDialog();
    SetDlgItemText(IDC_PROMPT_MESSAGE, m_message);
    SetDlgItemText(IDC_PROMPT_QUESTION, m_question);
    if (CWnd* discard = GetDlgItem(IDC_DISCARD))
        discard->ShowWindow(m_showDiscard ? SW_SHOW : SW_HIDE);
    return TRUE;
}

void CPromptOverwrite::OnOK() {
    EndDialog(kSaveAs);
}

bool CPromptOverwrite::OnCommand(int id, int code, HWND) {
    // Only button clicks end the dialog here. Returning false leaves any other command to the
    // default handling.
    if (code != BN_CLICKED) return false;
    if (id == IDC_OVERWRITE) {
        EndDialog(kOverwrite);
        return true;
    }
    if (id == IDC_DISCARD) {
        EndDialog(kDiscard);
        return true;
    }
    return false;
}
