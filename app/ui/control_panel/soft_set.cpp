/*
 * Edits a copy of the general settings in m_values. DDX moves the check boxes, period, holdoff and
 * radio groups. OnInitDialog fills the two combo boxes and the warning boxes by hand, and
 * TakeClockAndWarnings reads them back on OK. The grid and overwrite boxes, the draw mode and the
 * period edit write m_values as they change. The period spin steps the value in OnNotify.
 * CSoftSetHost copies the values in and copies them back only after OK.
 */
#include "soft_set.h"

#include <windows.h>
// (needs windows.h first)
#include <commctrl.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "beep.h"
#include "data_exchange.h"
#include "data_exchange_float.h"
#include "data_exchange_radio.h"
#include "resource.h"
#include "spin_notify.h"

namespace {
// Index i of these three tables names the same marker.
constexpr int kMarkerFalling[kMarkers] = {IDC_GS_M1_FALLING, IDC_GS_M2_FALLING, IDC_GS_M3_FALLING,
                                          IDC_GS_M4_FALLING};
constexpr int kMarkerRising[kMarkers] = {IDC_GS_M1_RISING, IDC_GS_M2_RISING, IDC_GS_M3_RISING,
                                         IDC_GS_M4_RISING};
constexpr int kMarkerEnable[kMarkers] = {IDC_GS_M1_ENABLE, IDC_GS_M2_ENABLE, IDC_GS_M3_ENABLE,
                                         IDC_GS_M4_ENABLE};
// Combo item order is the refSource value: index 0 is "Internal", 3 is "External 500 MHz".
const char* const kClockTexts[] = {"Internal", "External 10 MHz", "External 100 MHz",
                                   "External 500 MHz"};
}  // namespace

CSoftSet::CSoftSet(CWnd* parent) : CDialog(IDD_SOFT_SET, parent) {}

void CSoftSet::DoDataExchange(CDataExchange* dx) {
    DDX_Check(dx, IDC_GS_PROMPT_OVERWRITE, m_values.promptOverwrite);
    DDX_Check(dx, IDC_GS_GRID, m_values.grid);
    DDX_Text(dx, IDC_GS_PERIOD, m_values.displayPeriod);
    // Period 0.1 to 1.0, holdoff 0 to 25500; a value outside these keeps the dialog open on OK.
    DDV_MinMaxFloat(dx, m_values.displayPeriod, 0.1f, 1.0f);
    DDX_Text(dx, IDC_GS_HOLDOFF, m_values.holdoff);
    DDV_MinMaxInt(dx, m_values.holdoff, 0, 25500);
    DDX_Radio(dx, {IDC_GS_HYST_3MV, IDC_GS_HYST_35MV}, m_values.hysteresis);
    for (int i = 0; i < kMarkers; ++i) {
        DDX_Radio(dx, {kMarkerFalling[i], kMarkerRising[i]}, m_values.markerEdge[i]);
        DDX_Check(dx, kMarkerEnable[i], m_values.markerEnable[i]);
    }
}

BOOL CSoftSet::OnInitDialog() {
    CDialog::OnInitDialog();
    ::SendDlgItemMessageA(m_hWnd, IDC_GS_PERIOD_SPIN, UDM_SETRANGE32, 0, 1);
    HWND draw = ::GetDlgItem(m_hWnd, IDC_GS_DRAW_MODE);
    ::SendMessageA(draw, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("Lines"));
    ::SendMessageA(draw, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("Stairs"));
    ::SendMessageA(draw, CB_SETCURSEL, m_values.drawMode == 1 ? 0 : 1, 0);
    char period[32];
    std::snprintf(period, sizeof period, "%1.1f", static_cast<double>(m_values.displayPeriod));
    // Written after the base initialisation, so this one-decimal text replaces what the exchange
    // showed.
    SetDlgItemText(IDC_GS_PERIOD, period);
    HWND clock = ::GetDlgItem(m_hWnd, IDC_GS_CLOCK);
    for (const char* text : kClockTexts) {
        ::SendMessageA(clock, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
    }
    ::SendMessageA(clock, CB_SETCURSEL, static_cast<WPARAM>(m_values.refSource), 0);
    for (const WarningBox& box : kWarningBoxTable) {
        ::CheckDlgButton(m_hWnd, box.id,
                         (m_values.warningsMask & box.bit) ? BST_CHECKED : BST_UNCHECKED);
    }
    for (int id : {IDC_GS_HYST_3MV, IDC_GS_HYST_35MV}) {
        ::EnableWindow(::GetDlgItem(m_hWnd, id), m_values.hysteresisAvailable ? TRUE : FALSE);
    }
    return TRUE;
}

void CSoftSet::TakeClockAndWarnings() {
    const int clock =
        static_cast<int>(::SendDlgItemMessageA(m_hWnd, IDC_GS_CLOCK, CB_GETCURSEL, 0, 0));
    // CB_GETCURSEL gives a negative value with no selection, so refSource is left as it was.
    if (clock >= 0) m_values.refSource = clock;
    // The mask is rebuilt from the boxes alone, so a bit with no box in the table ends up cleared.
    uint32_t mask = 0;
    for (const WarningBox& box : kWarningBoxTable) {
        if (::IsDlgButtonChecked(m_hWnd, box.id) == BST_CHECKED) mask |= box.bit;
    }
    m_values.warningsMask = mask;
}

void CSoftSet::OnOK() {
    // The clock and warnings are read only after the rest passed validation.
    if (!UpdateData(TRUE)) return;
    TakeClockAndWarnings();
    CDialog::OnOK();
}

bool CSoftSet::OnCommand(int id, int code, HWND control) {
    if (id == IDC_GS_OK && code == BN_CLICKED) {
        OnOK();
        return true;
    }
    if (control && (id == IDC_GS_PROMPT_OVERWRITE || id == IDC_GS_GRID) && code == BN_CLICKED) {
        int& flag = id == IDC_GS_GRID ? m_values.grid : m_values.promptOverwrite;
        flag = ::IsDlgButtonChecked(m_hWnd, id) == BST_CHECKED ? 1 : 0;
        return true;
    }
    if (control && id == IDC_GS_DRAW_MODE && code == CBN_SELCHANGE) {
        const LRESULT index = ::SendMessageA(control, CB_GETCURSEL, 0, 0);
        // Index 0 ("Lines") stores 1 and index 1 stores 0, the reverse of OnInitDialog's mapping.
        m_values.drawMode = index == 0 ? 1 : 0;
        return true;
    }
    if (control && id == IDC_GS_PERIOD && code == EN_KILLFOCUS) {
        // The typed period is kept for later refreshes of the controls; OK checks it.
        const std::string text = GetDlgItemText(IDC_GS_PERIOD);
        char* end = nullptr;
        const double value = std::strtod(text.c_str(), &end);
        // The whole text must parse. "0.5" is taken, while "0.5x" (end stops at 'x') and an empty
        // text (end stays at the start) keep the old value.
        if (end != text.c_str() && *end == '\0' && value >= 0 && value <= 1e6) {
            m_values.displayPeriod = static_cast<float>(value);
        }
        return true;
    }
    return CDialog::OnCommand(id, code, control);
}

bool CSoftSet::OnNotify(const NMHDR& header, LRESULT* result) {
    SpinClick click{};
    if (!ReadSpinClick(header, &click) || click.id != IDC_GS_PERIOD_SPIN) {
        return CDialog::OnNotify(header, result);
    }
    *result = 1;
    if (click.delta == 0) return true;
    bool beep = false;
    // The step also reports whether it hit a limit; the new value is then shown in the controls.
    m_values.displayPeriod = StepDisplayPeriod(m_values.displayPeriod, click.delta, &beep);
    if (beep) AfxBeep(0);
    UpdateData(FALSE);
    return true;
}

bool CSoftSetHost::RunDialog(GeneralSettingsValues& values) {
    CSoftSet dialog(m_parent);
    dialog.m_values = values;
    // After Cancel the caller's values stay as they were.
    if (dialog.DoModal() != IDOK) return false;
    values = dialog.m_values;
    return true;
}
