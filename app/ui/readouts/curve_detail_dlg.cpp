/*
 * Shows the details of one memory block's curve record in a modal dialog. The opener fills
 * m_record and the other public fields before DoModal. OnInitDialog passes them once to
 * FormatCurveDetails and writes every resulting text into its control. It also switches trigger
 * labels and shows or hides the parameter rows and the warnings controls, as the formatter
 * decides. A click on the warnings icon reaches OnWarnings, which asks the instrument library for
 * the warning texts and shows them in a message box with Help. The icon is loaded here and
 * destroyed with the dialog.
 */
#include "curve_detail_dlg.h"

#include <vector>

#include "curve_details.h"
#include "instrument_api.h"
#include "message_box_help.h"
#include "resource.h"

namespace {
// The buffer below is one longer than this, so the text always ends in a zero.
constexpr int kWarningsTextSize = 16384;  // what the library writes at most
}

CCurveDetailDlg::CCurveDetailDlg(CWnd* owner) : CDialog(IDD_CURVE_DETAIL, owner) {}

CCurveDetailDlg::~CCurveDetailDlg() {
    // LoadImageA without LR_SHARED gives an icon this dialog owns, so it destroys it.
    if (m_warningsIcon) ::DestroyIcon(m_warningsIcon);
}

BOOL CCurveDetailDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    // The public fields are read only here, so changing them after the dialog opens has no effect
    // on what is shown.
    const CurveDetailTexts t =
        FormatCurveDetails({&m_record, m_trace, m_block, m_creationTime, m_warningsMask});
    SetWindowText(t.caption);
    struct Field {
        int id;
        // A reference into t, valid because t lives until OnInitDialog returns.
        const std::string& text;
    };
    const Field fields[] = {
        {IDC_CD_SYNC_DIVIDER, t.syncDivider},
        {IDC_CD_SYNC_FIRST, t.sync.first},
        {IDC_CD_SYNC_LEVEL, t.sync.level},
        {IDC_CD_SYNC_HYST, t.sync.hysteresis},
        {IDC_CD_SYNC_OFFSET, t.syncOffset},
        {IDC_CD_CHANNEL, t.channel},
        {IDC_CD_INPUT_FIRST, t.input.first},
        {IDC_CD_INPUT_LEVEL, t.input.level},
        {IDC_CD_INPUT_HYST, t.input.hysteresis},
        {IDC_CD_INPUT_OFFSET, t.inputOffset},
        {IDC_CD_RECORDED_ON, t.recordedOn},
        {IDC_CD_SERIAL, t.serial},
        {IDC_CD_MODE, t.mode},
        {IDC_CD_SUBMODE, t.subMode},
        {IDC_CD_OFFSET, t.offset},
        {IDC_CD_RESOLUTION, t.resolution},
        {IDC_CD_ACQ_TIME, t.acquisitionTime},
        {IDC_CD_STOP_AFTER, t.stopAfter},
        {IDC_CD_STOP_REASON, t.stopReason},
        {IDC_CD_SYNC_RATE, t.syncRate},
        {IDC_CD_INPUT_RATE, t.inputRate},
        {IDC_CD_HIST_RATE, t.histogramRate},
        {IDC_CD_TOTAL_COUNT, t.totalCount},
    };
    for (const Field& f : fields) SetDlgItemText(f.id, f.text);
    // The template's own labels stay unless the formatter asks for edge and level labels for that
    // input.
    if (t.sync.edgeLabels) {
        SetDlgItemText(IDC_CD_SYNC_FIRST_LABEL, "Trigger Edge");
        SetDlgItemText(IDC_CD_SYNC_LEVEL_LABEL, "Trigger Level");
    }
    if (t.input.edgeLabels) {
        SetDlgItemText(IDC_CD_INPUT_FIRST_LABEL, "Trigger Edge");
        SetDlgItemText(IDC_CD_INPUT_LEVEL_LABEL, "Trigger Level");
    }
    const int labels[] = {IDC_CD_PARAM1_LABEL, IDC_CD_PARAM2_LABEL, IDC_CD_PARAM3_LABEL};
    const int values[] = {IDC_CD_PARAM1, IDC_CD_PARAM2, IDC_CD_PARAM3};
    // All three rows are shown or hidden together, and their values are written even when hidden.
    // Labels are replaced only when parameterLabelsOwn is set.
    for (int i = 0; i < 3; ++i) {
        const int show = t.parametersShown ? SW_SHOW : SW_HIDE;
        ::ShowWindow(::GetDlgItem(m_hWnd, labels[i]), show);
        ::ShowWindow(::GetDlgItem(m_hWnd, values[i]), show);
        if (t.parameterLabelsOwn) SetDlgItemText(labels[i], t.parameterLabels[i]);
        SetDlgItemText(values[i], t.parameterValues[i]);
    }
    m_warningsIcon = static_cast<HICON>(::LoadImageA(
        ::GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDI_RATE_WARNING), IMAGE_ICON, 16, 16, 0));
    HWND icon = ::GetDlgItem(m_hWnd, IDC_CD_WARNINGS_ICON);
    ::SendMessageA(icon, STM_SETICON, reinterpret_cast<WPARAM>(m_warningsIcon), 0);
    ::SetWindowPos(icon, nullptr, 0, 0, 16, 16, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    const int show = t.warningsShown ? SW_SHOW : SW_HIDE;
    for (int id : {IDC_CD_WARNINGS_ICON, IDC_CD_WARNINGS_LABEL, IDC_CD_WARNINGS_CLICK})
        ::ShowWindow(::GetDlgItem(m_hWnd, id), show);
    return TRUE;
}

bool CCurveDetailDlg::OnCommand(int id, int code, HWND control) {
    // A non-null control means the notification came from the icon control and not from a menu or
    // an accelerator.
    if (control && id == IDC_CD_WARNINGS_ICON && code == STN_CLICKED) {
        OnWarnings();
        return true;
    }
    return CDialog::OnCommand(id, code, control);
}

void CCurveDetailDlg::OnWarnings() {
    // The record's warnings are filtered by the user's mask. Zero leaves a click without effect.
    const int w = ShownWarnings(m_record.warnings, m_warningsMask);
    if (w == 0) return;
    std::string libraryText;
    if (m_api != nullptr) {
        std::vector<char> text(kWarningsTextSize + 1, '\0');
        // When m_api is null or the call returns nonzero, libraryText stays empty and the message
        // is built without it.
        if (m_api->GetWarningsText(text.data(), w) == 0) libraryText = text.data();
    }
    MessageBoxWithHelp(m_hWnd, CurveWarningsMessage(libraryText), MB_OK | MB_ICONWARNING,
                       IDH_CURVE_WARNINGS);
}
