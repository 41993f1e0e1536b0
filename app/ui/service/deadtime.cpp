/*
 * Runs the dead-time service test and shows each channel's rate and shortest interval. The
 * constructor binds Start to OnStartTest, which runs the test under a wait cursor and writes both
 * intervals straight into m_interval. OnTimer refreshes m_rate and the rate fields. OnCtlColor
 * reads these stored values each time a field is drawn, so the red or black text follows the
 * latest results.
 */
#include "deadtime.h"

#include "deadtime_analysis.h"
#include "deadtime_test_run.h"
#include "instrument_api.h"
#include "resource.h"
#include "wait_cursor.h"

namespace {

constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr int kRateFields[2] = {IDC_DEADTIME_RATE0, IDC_DEADTIME_RATE1};
constexpr int kIntervalFields[2] = {IDC_DEADTIME_INTERVAL0, IDC_DEADTIME_INTERVAL1};

}  // namespace

CDeadtime::CDeadtime(InstrumentApi& api, CWnd* parent) : CDialog(IDD_DEADTIME, parent), m_api(api) {
    AddCommand(IDC_SERVICE_START, [this] { OnStartTest(); });
}

BOOL CDeadtime::OnInitDialog() {
    CDialog::OnInitDialog();
    return TRUE;
}

void CDeadtime::OnStartTest() {
    service::DeadtimeTestResult result;
    {
        ServiceWaitCursor wait;
        // The wait cursor ends with this block, before the controls are updated.
        result = service::RunDeadtimeTest(m_api, &m_interval[0], &m_interval[1]);
    }
    // The caption changes only when the test returns a title.
    if (!result.title.empty()) SetWindowText(result.title);
    for (int i = 0; i < 2; ++i)
        SetDlgItemText(kIntervalFields[i], service::FormatDeadtimeInterval(m_interval[i]));
}

void CDeadtime::OnTimer(UINT_PTR id) {
    for (int i = 0; i < 2; ++i) {
        int rate = 0;
        // The field is rewritten even when the read failed, showing the kept value.
        if (m_api.GetCountRate(i, &rate) == 0) m_rate[i] = rate;  // a failed read keeps the last
        SetDlgItemText(kRateFields[i], service::FormatDeadtimeRate(m_rate[i]));
    }
    CDialog::OnTimer(id);
}

HBRUSH CDeadtime::OnCtlColor(HDC dc, HWND control, UINT ctlType) {
    const int id = ::GetDlgCtrlID(control);
    bool red;
    // The control id selects channel 0 or 1 and which range check applies.
    if (id == kRateFields[0] || id == kRateFields[1]) {
        red = service::RateShownRed(m_rate[id == kRateFields[0] ? 0 : 1]);
    } else if (id == kIntervalFields[0] || id == kIntervalFields[1]) {
        red = service::IntervalShownRed(m_interval[id == kIntervalFields[0] ? 0 : 1]);
    } else {
        return CDialog::OnCtlColor(dc, control, ctlType);
    }
    // The dialog's own colours for a read-only field, with the text coloured.
    ::SetTextColor(dc, red ? kRed : kBlack);
    ::SetBkColor(dc, ::GetSysColor(COLOR_BTNFACE));
    return ::GetSysColorBrush(COLOR_BTNFACE);
}
