/*
 * A modeless axis panel for the time and count ranges and the linear or log scale. Every change
 * goes through OnOK: fields are checked by the exchange, applied to the model, and the plot is
 * redrawn when ApplyAxisValues reports a change. Radio clicks, Apply and the spins all end in
 * OnOK. OnCancel saves the position, tells the owner and destroys the window; PostNcDestroy then
 * deletes the object.
 */
#include "axis_pan.h"

#include <windows.h>
// (needs windows.h first)
#include <commctrl.h>

#include "beep.h"
#include "data_exchange.h"
#include "data_exchange_radio.h"
#include "histogram.h"
#include "readout_owner.h"
#include "resource.h"
#include "spin_notify.h"

CAxisPan::CAxisPan(ReadoutOwner& owner, CWnd* ownerWindow)
    : CPersPosDialog("AxisPanel", IDD_AXIS_PAN, ownerWindow), m_owner(owner) {}

BOOL CAxisPan::Create() {
    if (!CDialog::Create(IDD_AXIS_PAN, m_pParentWnd)) return FALSE;
    ShowWindow(SW_SHOW);
    return TRUE;
}

BOOL CAxisPan::OnInitDialog() {
    // The scale is read from the model before the base's OnInitDialog runs.
    m_values.logarithmic = m_owner.ReadoutModel().m_display.countAxisLog;
    CPersPosDialog::OnInitDialog();
    // The spins only report the direction of a click; they keep their position.
    for (int id : {IDC_AP_TIME_MIN_SPIN, IDC_AP_TIME_MAX_SPIN, IDC_AP_COUNT_MIN_SPIN,
                   IDC_AP_COUNT_MAX_SPIN}) {
        ::SendDlgItemMessageA(m_hWnd, id, UDM_SETRANGE32, 0, 1000);
        ::SendDlgItemMessageA(m_hWnd, id, UDM_SETPOS32, 0, 500);
    }
    return TRUE;
}

void CAxisPan::DoDataExchange(CDataExchange* dx) {
    DDX_Text(dx, IDC_AP_TIME_MIN, m_values.timeMin);
    DDV_MinMaxUInt(dx, m_values.timeMin, 0u, kTimeAxisMinLimit);
    DDX_Text(dx, IDC_AP_TIME_MAX, m_values.timeMax);
    // The maximum must exceed the minimum: a minimum of 100 needs a maximum of at least 101. The
    // count fields are exchanged only when the scale is 0 or 1.
    DDV_MinMaxUInt(dx, m_values.timeMax, m_values.timeMin + 1, kTimeAxisMaxLimit);
    if (m_values.logarithmic == 0 || m_values.logarithmic == 1) {
        DDX_Text(dx, IDC_AP_COUNT_MIN, m_values.countMin);
        DDV_MinMaxUInt(dx, m_values.countMin, 0u, kCountAxisMinLimit);
        DDX_Text(dx, IDC_AP_COUNT_MAX, m_values.countMax);
        DDV_MinMaxUInt(dx, m_values.countMax, m_values.countMin + 1, kCountAxisMaxLimit);
    }
    DDX_Radio(dx, {IDC_AP_LIN, IDC_AP_LOG}, m_values.logarithmic);
}

void CAxisPan::OnOK() {
    if (!UpdateData(TRUE)) return;  // the range message was shown; nothing applied
    if (ApplyAxisValues(m_values, m_owner.ReadoutModel())) m_owner.RedrawPlot();
    // The fields show m_values again after the apply.
    UpdateData(FALSE);
}

// The position is saved and the owner is cleared before the window goes. PostNcDestroy then
// deletes this object.
void CAxisPan::OnCancel() {
    SaveWindowPos();
    m_owner.AxisPanelClosed();
    DestroyWindow();
}

void CAxisPan::PostNcDestroy() {
    delete this;
}

bool CAxisPan::OnCommand(int id, int code, HWND control) {
    if (control && code == BN_CLICKED) {
        switch (id) {
            case IDC_AP_LIN:
            case IDC_AP_LOG:
                // Only the button that becomes checked acts. The scale is set before OnOK
                // exchanges and applies it.
                if (::IsDlgButtonChecked(m_hWnd, id) == BST_CHECKED) {
                    m_values.logarithmic = id == IDC_AP_LOG ? 1 : 0;
                    OnOK();
                }
                return true;
            case IDC_AP_APPLY:
                OnOK();
                return true;
            default:
                break;
        }
    }
    return CPersPosDialog::OnCommand(id, code, control);
}

bool CAxisPan::OnNotify(const NMHDR& header, LRESULT* result) {
    SpinClick click{};
    if (ReadSpinClick(header, &click)) {
        OnSpin(click.id, click.delta);
        *result = 1;  // the spin keeps its position
        return true;
    }
    return CPersPosDialog::OnNotify(header, result);
}

void CAxisPan::OnSpin(int id, int delta) {
    // Only the click's sign counts: a delta of 3 steps by +1.
    if (delta == 0) return;
    // The step starts from what the fields show; a field that fails its check stops it.
    if (!UpdateData(TRUE)) return;
    const int d = delta > 0 ? 1 : -1;
    AxisValues& v = m_values;
    const bool log = v.logarithmic == 1;
    AxisStep step{};
    uint32_t* target = nullptr;
    switch (id) {
        case IDC_AP_TIME_MIN_SPIN:
            step = StepTimeMin(v.timeMin, v.timeMax, d);
            target = &v.timeMin;
            break;
        case IDC_AP_TIME_MAX_SPIN:
            step = StepTimeMax(v.timeMax, v.timeMin, d);
            target = &v.timeMax;
            break;
        case IDC_AP_COUNT_MIN_SPIN:
            step = log ? StepCountMinLog(v.countMin, v.countMax, d)
                       : StepCountMinLinear(v.countMin, v.countMax, d);
            target = &v.countMin;
            break;
        case IDC_AP_COUNT_MAX_SPIN:
            step = log ? StepCountMaxLog(v.countMax, v.countMin, d)
                       : StepCountMaxLinear(v.countMax, v.countMin, d);
            target = &v.countMax;
            break;
        default:
            return;
    }
    *target = step.value;
    // The step helper asks for a beep, for instance at a limit. The new value is shown and applied
    // at once.
    if (step.beep) AfxBeep();
    UpdateData(FALSE);
    OnOK();
}
