/*
 * Ends with one of four results. Overwrite and Discard end the dialog with their codes, and OK
 * ends it with Save As. Cancel is left to the base class, whose IDCANCEL matches kCancel.
 */
#include "prompt_overwrite.h"

#include "resource.h"

CPromptOverwrite::CPromptOverwrite(CWnd* parent, const std::string& message,
                                   const std::string& question, int showDiscard)
    : CDialog(IDD_PROMPT_OVERWRITE, parent),
      m_message(message),
      m_question(question),
      m_showDiscard(showDiscard) {
    AddCommand(IDC_OVERWRITE, [this] { EndDialog(kOverwrite); });
    AddCommand(IDC_DISCARD, [this] { EndDialog(kDiscard); });
}

BOOL CPromptOverwrite::OnInitDialog() {
    CDialog::OnInitDialog();
    SetDlgItemText(IDC_PROMPT_MESSAGE, m_message);
    SetDlgItemText(IDC_PROMPT_QUESTION, m_question);
    // The Discard button is hidden when showDiscard is zero.
    if (CWnd* discard = GetDlgItem(IDC_DISCARD))
        discard->ShowWindow(m_showDiscard ? SW_SHOW : SW_HIDE);
    return TRUE;
}

void CPromptOverwrite::OnOK() {
    EndDialog(kSaveAs);
}
