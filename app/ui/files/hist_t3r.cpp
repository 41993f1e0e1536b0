/*
 * Runs the dialog that picks the From and To records of a T3 file. ChooseT3RangeWithDialog sets
 * m_records and shows it modally. OnInitDialog shows the record count, fills in defaults from
 * T3RangeDefaults and sets up both spins. DoDataExchange keeps 0 <= From <= To <= last record.
 * Each spin click reads the edits, lets T3SpinFrom or T3SpinTo pick the new value, and writes it
 * back. The spins' own positions are never used.
 */
#include "hist_t3r.h"

#include <cstdio>

#include "resource.h"
#include "t3_histogram.h"

namespace {

// The spin buttons give the direction and the step only.
constexpr int kSpinLower = 0;
constexpr int kSpinUpper = 1000;
// The spins rest at 500, midway in 0..1000. Single steps never carry them to either end, so
// UDN_DELTAPOS keeps arriving in both directions.
constexpr int kSpinRest = (kSpinLower + kSpinUpper) / 2;

void SetUpSpin(CWnd* dialog, int id) {
    HWND spin = ::GetDlgItem(dialog->m_hWnd, id);
    if (spin == nullptr) return;
    ::SendMessageA(spin, UDM_SETRANGE32, kSpinLower, kSpinUpper);
    ::SendMessageA(spin, UDM_SETPOS32, 0, kSpinRest);
}

}  // namespace

CHistT3R::CHistT3R(CWnd* parent) : CDialog(IDD_HIST_T3R, parent) {}

double CHistT3R::LastRecord() const {
    // With 1000 records the last is 999; with no records the range collapses to [0, 0].
    return m_records >= 1 ? m_records - 1 : 0;
}

void CHistT3R::DoDataExchange(CDataExchange* dx) {
    CDialog::DoDataExchange(dx);
    DDX_Text(dx, IDC_HIST_T3R_FROM, m_from);
    DDV_MinMaxDouble(dx, m_from, 0, LastRecord());
    DDX_Text(dx, IDC_HIST_T3R_TO, m_to);
    // To is checked against From, which was read just above, so To can never be below From.
    DDV_MinMaxDouble(dx, m_to, m_from, LastRecord());
}

BOOL CHistT3R::OnInitDialog() {
    CDialog::OnInitDialog();
    char text[64];
    std::snprintf(text, sizeof text, "%1.0lf", m_records);
    SetDlgItemText(IDC_HIST_T3R_RECORDS, text);
    const T3Range range = T3RangeDefaults(m_records);
    m_from = range.from;
    m_to = range.to;
    // The defaults reach the edit controls before the spins are set up.
    UpdateData(FALSE);
    SetUpSpin(this, IDC_HIST_T3R_FROM_SPIN);
    SetUpSpin(this, IDC_HIST_T3R_TO_SPIN);
    return TRUE;
}

bool CHistT3R::OnNotify(const NMHDR& header, LRESULT* result) {
    if (header.code != static_cast<UINT>(UDN_DELTAPOS) ||
        (header.idFrom != IDC_HIST_T3R_FROM_SPIN && header.idFrom != IDC_HIST_T3R_TO_SPIN)) {
        return CDialog::OnNotify(header, result);
    }
    // UDN_DELTAPOS notifications carry an NMUPDOWN whose first member is this NMHDR, so the cast
    // reaches the step direction.
    const int delta = reinterpret_cast<const NMUPDOWN&>(header).iDelta;
    if (header.idFrom == IDC_HIST_T3R_FROM_SPIN) {
        OnSpinFrom(delta);
    } else {
        OnSpinTo(delta);
    }
    *result = 1;  // the spin keeps its position: it never reaches an end of its range
    return true;
}

void CHistT3R::OnSpinFrom(int delta) {
    // An out-of-range value typed in the edits makes the DDV check fail; the step is then dropped
    // and nothing changes.
    if (!UpdateData(TRUE)) return;
    // The step is judged on the current From and To, e.g. a From step cannot pass To.
    const T3SpinStep step = T3SpinFrom(T3Range{m_records, m_from, m_to}, delta);
    m_from = step.value;
    if (step.beep) ::MessageBeep(MB_OK);
    UpdateData(FALSE);
}

void CHistT3R::OnSpinTo(int delta) {
    if (!UpdateData(TRUE)) return;
    const T3SpinStep step = T3SpinTo(T3Range{m_records, m_from, m_to}, delta);
    m_to = step.value;
    if (step.beep) ::MessageBeep(MB_OK);
    UpdateData(FALSE);
}

bool ChooseT3RangeWithDialog(double records, double& from, double& to) {
    CHistT3R dialog(nullptr);
    dialog.m_records = records;
    // On Cancel, from and to are left untouched.
    if (dialog.DoModal() != IDOK) return false;
    from = dialog.m_from;
    to = dialog.m_to;
    return true;
}
