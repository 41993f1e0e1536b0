/*
 * Edits the six print options. The constructor makes each check box click toggle its own int
 * member, so the members follow the boxes between exchanges. OnInitDialog reloads the members from
 * the owner, which is the preview when set, else the view. GetOptions hands them back.
 */
#include "page_setup_dlg.h"

#include <utility>

#include "resource.h"

CPageSetupDlg::CPageSetupDlg(CWnd* parent) : CDialog(IDD_PAGE_SETUP, parent) {
    // Each box id is paired with a pointer to the member that its click toggles.
    const std::pair<int, int CPageSetupDlg::*> boxes[] = {
        {IDC_PRINT_DATE, &CPageSetupDlg::m_printDate},
        {IDC_PRINT_FILE_NAME, &CPageSetupDlg::m_printFileName},
        {IDC_PRINT_FILE_DATE, &CPageSetupDlg::m_printFileDate},
        {IDC_PRINT_COMMENT, &CPageSetupDlg::m_printComment},
        {IDC_PRINT_LEGEND, &CPageSetupDlg::m_printLegend},
        {IDC_PRINT_CURVE_DETAILS, &CPageSetupDlg::m_printCurveDetails},
    };
    for (const auto& box : boxes) {
        int CPageSetupDlg::*member = box.second;
        // Any nonzero value becomes 0 and zero becomes 1.
        AddCommand(box.first, [this, member] { this->*member = this->*member ? 0 : 1; });
    }
    AddCommand(IDC_EDIT_COMMENT, [this] { OnEditComment(); });
}

void CPageSetupDlg::SetOptions(const PrintOptions& o) {
    m_printDate = o.printDate;
    m_printFileName = o.printFileName;
    m_printFileDate = o.printFileDate;
    m_printComment = o.printComment;
    m_printLegend = o.printLegend;
    m_printCurveDetails = o.printCurveDetails;
}

PrintOptions CPageSetupDlg::GetOptions() const {
    PrintOptions o;
    o.printDate = m_printDate;
    o.printFileName = m_printFileName;
    o.printFileDate = m_printFileDate;
    o.printComment = m_printComment;
    o.printLegend = m_printLegend;
    o.printCurveDetails = m_printCurveDetails;
    return o;
}

// Each of the six boxes is exchanged with its own member, in both directions.
void CPageSetupDlg::DoDataExchange(CDataExchange* dx) {
    CDialog::DoDataExchange(dx);
    DDX_Check(dx, IDC_PRINT_DATE, m_printDate);
    DDX_Check(dx, IDC_PRINT_FILE_NAME, m_printFileName);
    DDX_Check(dx, IDC_PRINT_FILE_DATE, m_printFileDate);
    DDX_Check(dx, IDC_PRINT_COMMENT, m_printComment);
    DDX_Check(dx, IDC_PRINT_LEGEND, m_printLegend);
    DDX_Check(dx, IDC_PRINT_CURVE_DETAILS, m_printCurveDetails);
}

BOOL CPageSetupDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    // The members follow the owner (the boxes keep what the base showed).
    if (PageSetupOwner* owner = Owner()) SetOptions(owner->GetPageSetupOptions());
    return TRUE;
}

void CPageSetupDlg::OnEditComment() {
    if (PageSetupOwner* owner = Owner()) owner->EditDocumentComment();
}
