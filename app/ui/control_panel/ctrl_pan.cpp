/*
 * Runs a modeless dialog that edits the histogram instrument settings held by its owner's model.
 * DoDataExchange moves values between the controls and m_values. OnOK runs from Apply and from
 * most checkbox and combo changes; it validates the values, hands them to ApplyPanel with the
 * model and then shows them again. The trigger-mode radio buttons apply their row at once through
 * SetTriggerMode. UpdateTraceStatus recomputes the block colour label and keeps one brush for its
 * background. The object deletes itself in PostNcDestroy after telling the owner it is gone.
 */
#include "ctrl_pan.h"

#include <windows.h>
// (needs windows.h first)
#include <commctrl.h>

#include <cstdio>

#include "control_colours.h"
#include "ctrl_pan_ids.h"
#include "data_exchange.h"
#include "data_exchange_float.h"
#include "histogram.h"
#include "panel_apply.h"

namespace {

COLORREF AsColorRef(uint32_t bgr) {
    return static_cast<COLORREF>(bgr & 0xFFFFFF);  // 0x00BBGGRR either way
}

void EnableItem(CWnd& dialog, int id, bool enable) {
    if (HWND item = ::GetDlgItem(dialog.m_hWnd, id)) ::EnableWindow(item, enable ? TRUE : FALSE);
}

void FillCombo(HWND combo, const char* const* texts, int count, const int* itemData) {
    ::SendMessageA(combo, CB_RESETCONTENT, 0, 0);
    for (int i = 0; i < count; ++i) {
        const LRESULT at =
            ::SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(texts[i]));
        // itemData is indexed like texts, so it needs count entries; without it the items carry no
        // data.
        if (itemData) ::SendMessageA(combo, CB_SETITEMDATA, static_cast<WPARAM>(at), itemData[i]);
    }
}

}  // namespace

CCtrlPan::CCtrlPan(ControlPanelOwner& owner, CWnd* ownerWindow)
    : CPersPosDialog("ControlPanel", ownerWindow),
      m_owner(owner),
      m_whiteBrush(::CreateSolidBrush(RGB(255, 255, 255))) {
    // Blank text on white until UpdateTraceStatus computes the real status.
    m_traceStatus = TraceStatus{"    ", kWhite, 0, 0};
}

CCtrlPan::~CCtrlPan() {
    ::DeleteObject(m_whiteBrush);
    // The block brush exists only after UpdateTraceStatus ran with a window.
    if (m_blockBrush) ::DeleteObject(m_blockBrush);
}

BOOL CCtrlPan::Create() {
    // Modeless: the dialog is created on the parent window given to CPersPosDialog, and the caller
    // does not wait for it.
    if (!CDialog::Create(IDD_CTRL_PAN, m_pParentWnd)) return FALSE;
    ShowWindow(SW_SHOW);
    return TRUE;
}

double CCtrlPan::ResolutionForBinning(int code) const {
    return ::ResolutionForBinning(m_owner.PanelModel(), code);
}

bool CCtrlPan::RowUsable(int row) const {
    return m_enabled && RowPresent(m_owner.PanelModel(), row);
}

void CCtrlPan::ExchangeRow(CDataExchange* dx, int row) {
    // A channel the instrument lacks keeps what the model holds.
    if (dx->m_bSaveAndValidate && !RowPresent(m_owner.PanelModel(), row)) return;
    InputChannelSettings& r = m_values.rows[row];
    const PanelRowIds& ids = kPanelRowIds[row];
    // Each field is read or written and then range-checked; on save a value outside its range
    // makes DDV fail the exchange.
    auto exchange = [dx](int id, int& value, IntRange range) {
        DDX_Text(dx, id, value);
        DDV_MinMaxInt(dx, value, range.lo, range.hi);
    };
    // The same two edit boxes hold either the CFD zero-cross and level or the edge and trigger
    // level, so the row's current mode decides which fields of r are exchanged.
    if (r.trigMode == TRGMODE_CFD) {
        exchange(ids.first, r.cfdZeroCross, kCfdZeroCrossRange);
        exchange(ids.level, r.cfdLevel, kCfdLevelRange);
    } else {
        exchange(ids.first, r.trigEdge, kTrigEdgeRange);
        exchange(ids.level, r.trigLevel, kTrigLevelRange);
    }
    exchange(ids.offset, r.offset, kChannelOffsetRange);
    exchange(ids.deadTime, r.deadTime, kDeadTimeRange);
}

void CCtrlPan::DoDataExchange(CDataExchange* dx) {
    CHistogram& model = m_owner.PanelModel();
    DDX_Text(dx, IDC_CP_TRIG_PERIOD, m_values.trigOutPeriod);
    DDV_MinMaxFloat(dx, m_values.trigOutPeriod, 0.1f, 1600000.0f);
    DDX_Check(dx, IDC_CP_TRIG_FORCE_ON, m_values.trigOutAlways);
    DDX_Check(dx, IDC_CP_TRIG_AUTO_ON, m_values.trigOutWhileMeasuring);
    for (int row = 0; row < kPanelRows; ++row) ExchangeRow(dx, row);
    DDX_Text(dx, IDC_CP_RESOLUTION, m_values.resolution);
    // A model that reports no binning steps counts as one, so the upper bound becomes
    // ResolutionForBinning(0) rather than an index of -1.
    const int steps =
        model.m_instrument.numBinningSteps > 0 ? model.m_instrument.numBinningSteps : 1;
    DDV_MinMaxDouble(dx, m_values.resolution, 0.0, ResolutionForBinning(steps - 1));
    DDX_Text(dx, IDC_CP_TIME, m_values.acqTime);
    DDV_MinMaxFloat(dx, m_values.acqTime, 0.001f, 360000.0f);
    DDX_Text(dx, IDC_CP_OFFSET, m_values.offset);
    DDV_MinMaxInt(dx, m_values.offset, kHistogramOffsetRange.lo, kHistogramOffsetRange.hi);
    DDX_Text(dx, IDC_CP_BLOCK, m_values.block);
    DDV_MinMaxInt(dx, m_values.block, kCurveBlockRange.lo, kCurveBlockRange.hi);
    DDX_Text(dx, IDC_CP_STOP_COUNT, m_values.stopCount);
    DDV_MinMaxUInt(dx, m_values.stopCount, 1u, 4294967295u);
    DDX_Check(dx, IDC_CP_STOP_AT, m_values.stopAt);
    DDX_Check(dx, IDC_CP_RESTART, m_values.restart);
    // After a failed validation the combos are left untouched.
    if (dx->Failed()) return;
    HWND mode = ::GetDlgItem(m_hWnd, IDC_CP_MODE);
    HWND divider = ::GetDlgItem(m_hWnd, IDC_CP_DIVIDER);
    if (dx->m_bSaveAndValidate) {
        // CB_GETCURSEL gives -1 when nothing is selected; the stored mode and divider are then
        // kept.
        const int modeIndex = static_cast<int>(::SendMessageA(mode, CB_GETCURSEL, 0, 0));
        if (modeIndex >= 0) m_values.subMode = SubModeForModeIndex(modeIndex);
        const int dividerIndex = static_cast<int>(::SendMessageA(divider, CB_GETCURSEL, 0, 0));
        if (dividerIndex >= 0) m_values.syncDivider = DividerForIndex(dividerIndex);
    } else {
        ::SendMessageA(mode, CB_SETCURSEL,
                       static_cast<WPARAM>(ModeIndexForSubMode(m_values.subMode)), 0);
        ::SendMessageA(divider, CB_SETCURSEL,
                       static_cast<WPARAM>(DividerIndex(m_values.syncDivider)), 0);
    }
}

BOOL CCtrlPan::OnInitDialog() {
    CHistogram& model = m_owner.PanelModel();
    static const char* const kModes[] = {"OSC", "INT", "SEQ"};
    // Item data beside the mode names; the selection is translated with SubModeForModeIndex and
    // ModeIndexForSubMode.
    static const int kModeData[] = {0, 1, 3};
    FillCombo(::GetDlgItem(m_hWnd, IDC_CP_MODE), kModes, 3, kModeData);
    static const char* const kDividers[] = {"None", "2", "4", "8"};
    FillCombo(::GetDlgItem(m_hWnd, IDC_CP_DIVIDER), kDividers, 4, nullptr);
    // Read from the model before the base OnInitDialog runs the exchange that puts m_values into
    // the controls.
    m_values.restart = model.m_meas.restart;
    m_values.stopAt = model.m_meas.stopOnOverflow;
    m_values.subMode = model.m_meas.subMode;
    CPersPosDialog::OnInitDialog();  // the members into the controls, the stored position
    // Sets each row's radio buttons and labels, and also applies each row's trigger to the model
    // through SetTriggerMode.
    for (int row = 0; row < kPanelRows; ++row) SetTriggerMode(row, m_values.rows[row].trigMode);
    // The spins only report the direction of a click; they keep their position.
    auto setRange = [this](int id) {
        ::SendDlgItemMessageA(m_hWnd, id, UDM_SETRANGE32, 0, 1000);
        ::SendDlgItemMessageA(m_hWnd, id, UDM_SETPOS32, 0, 500);
    };
    // Every value spin and the four spins of each row get the same range and middle position.
    for (int id : kPanelValueSpins) setRange(id);
    for (const PanelRowIds& ids : kPanelRowIds) {
        for (int id : {ids.firstSpin, ids.levelSpin, ids.offsetSpin, ids.deadTimeSpin})
            setRange(id);
    }
    // The diagnostics and status buttons are hidden and disabled, so their commands arrive only if
    // something else sends them.
    for (int id : {IDC_CP_DIAGS, IDC_CP_STATUS}) {
        ::ShowWindow(::GetDlgItem(m_hWnd, id), SW_HIDE);
        EnableItem(*this, id, false);
    }
    // The mode combo stays locked while a measurement runs.
    EnableModeCombo(!m_owner.MeasurementRunning());
    UpdateTraceStatus();
    return TRUE;
}

void CCtrlPan::ShowRowMode(int row) {
    const PanelRowIds& ids = kPanelRowIds[row];
    const InputChannelSettings& r = m_values.rows[row];
    const bool cfd = r.trigMode == TRGMODE_CFD;
    ::CheckDlgButton(m_hWnd, ids.edge, cfd ? BST_UNCHECKED : BST_CHECKED);
    ::CheckDlgButton(m_hWnd, ids.cfd, cfd ? BST_CHECKED : BST_UNCHECKED);
    // The two mode-dependent edit boxes are rewritten from m_values, so after a switch they show
    // the stored values for the new mode without an exchange.
    SetDlgItemText(ids.firstLabel, cfd ? "ZeroCr." : "Edge");
    SetDlgItemText(ids.firstUnit, cfd ? "mV" : "");
    char text[32];
    std::snprintf(text, sizeof text, "%d", cfd ? r.cfdZeroCross : r.trigEdge);
    SetDlgItemText(ids.first, text);
    std::snprintf(text, sizeof text, "%d", cfd ? r.cfdLevel : r.trigLevel);
    SetDlgItemText(ids.level, text);
}

void CCtrlPan::SetTriggerMode(int row, int mode) {
    if (row < 0 || row >= kPanelRows) return;
    // Any mode other than TRGMODE_CFD becomes TRGMODE_ETR.
    m_values.rows[row].trigMode = mode == TRGMODE_CFD ? TRGMODE_CFD : TRGMODE_ETR;
    if (m_hWnd) ShowRowMode(row);
    CHistogram& model = m_owner.PanelModel();
    // The row is applied to the model at once, even before the window exists; an error from
    // ApplyTriggerRow goes to the model's error report.
    model.ReportApiError(ApplyTriggerRow(m_values, model, row));
}

void CCtrlPan::EnableControls(bool enable) {
    // Stored even without a window, so RowUsable gives the right answer before the dialog exists.
    m_enabled = enable;
    if (!m_hWnd) return;
    const int channels = m_owner.PanelModel().m_instrument.numInputChannels;
    for (int row = 0; row < kPanelRows; ++row) {
        const PanelRowIds& ids = kPanelRowIds[row];
        const bool on = enable && channels >= row;
        for (int id : {ids.edge, ids.cfd, ids.first, ids.level, ids.offset, ids.deadTime,
                       ids.firstSpin, ids.levelSpin, ids.offsetSpin, ids.deadTimeSpin}) {
            EnableItem(*this, id, on);
        }
    }
    for (int id :
         {IDC_CP_DIVIDER, IDC_CP_RESOLUTION, IDC_CP_RESOLUTION_SPIN, IDC_CP_BLOCK,
          IDC_CP_BLOCK_SPIN, IDC_CP_OFFSET, IDC_CP_OFFSET_SPIN, IDC_CP_TIME, IDC_CP_TIME_SPIN,
          IDC_CP_STOP_COUNT, IDC_CP_STOP_COUNT_SPIN, IDC_CP_RESTART, IDC_CP_STOP_AT}) {
        EnableItem(*this, id, enable);
    }
}

void CCtrlPan::ShowValues() {
    if (!m_hWnd) return;
    // UpdateData(FALSE) also reselects the combos from m_values; ShowRowMode then sets the radio
    // buttons, which the exchange does not touch.
    UpdateData(FALSE);
    for (int row = 0; row < kPanelRows; ++row) ShowRowMode(row);
}

void CCtrlPan::EnableModeCombo(bool enable) {
    if (m_hWnd) EnableItem(*this, IDC_CP_MODE, enable);
}

void CCtrlPan::ShowBlock(int block) {
    m_values.block = block;
    if (!m_hWnd) return;
    char text[16];
    std::snprintf(text, sizeof text, "%1d", block);
    SetDlgItemText(IDC_CP_BLOCK, text);
}

void CCtrlPan::UpdateTraceStatus() {
    CHistogram& model = m_owner.PanelModel();
    // The resolution follows m_values.binning even without a window; the rest needs the controls.
    m_values.resolution = ResolutionForBinning(m_values.binning);
    if (!m_hWnd) return;
    m_traceStatus = ComputeTraceStatus(model, m_values.block,
                                       static_cast<uint32_t>(::GetSysColor(COLOR_BTNTEXT)));
    // The brush is made again only when the background colour changed, so repeated updates with
    // the same status reuse it.
    if (m_blockBrush && m_blockBrushColour != AsColorRef(m_traceStatus.blockBackground)) {
        ::DeleteObject(m_blockBrush);
        m_blockBrush = nullptr;
    }
    if (!m_blockBrush) {
        m_blockBrushColour = AsColorRef(m_traceStatus.blockBackground);
        m_blockBrush = ::CreateSolidBrush(m_blockBrushColour);
    }
    ::InvalidateRect(::GetDlgItem(m_hWnd, IDC_CP_BLOCK_TITLE), nullptr, TRUE);
    SetDlgItemText(IDC_CP_BLOCK_COLOUR, m_traceStatus.blockText);
    ::InvalidateRect(::GetDlgItem(m_hWnd, IDC_CP_BLOCK_COLOUR), nullptr, TRUE);
}

HBRUSH CCtrlPan::OnCtlColor(HDC dc, HWND control, UINT type) {
    const int id = ::GetDlgCtrlID(control);
    if (id == IDC_CP_BLOCK_TITLE) {
        // The colour label falls back to the white brush while no block brush exists.
        return ColourControlText(dc, AsColorRef(m_traceStatus.titleTextColour));
    }
    if (id == IDC_CP_BLOCK_COLOUR) {
        return ColourControl(dc, AsColorRef(m_traceStatus.blockTextColour),
                             AsColorRef(m_traceStatus.blockBackground),
                             m_blockBrush ? m_blockBrush : m_whiteBrush);
    }
    return CPersPosDialog::OnCtlColor(dc, control, type);
}

void CCtrlPan::OnOK() {
    // The owner ends a stopped run before anything is read; when it cannot do so yet, the panel
    // changes nothing.
    if (!m_owner.EndStoppedRun()) return;
    if (!UpdateData(TRUE)) return;  // the range message was shown; nothing applied
    // ApplyPanel is told whether a measurement runs; afterwards the status and the controls are
    // refreshed from m_values.
    ApplyPanel(m_values, m_owner.PanelModel(), m_owner.MeasurementRunning());
    UpdateTraceStatus();
    UpdateData(FALSE);
}

void CCtrlPan::OnCancel() {
    // The position is saved before the window goes; ControlPanelClosed runs here and again in
    // PostNcDestroy, so the owner receives it twice on this path.
    SaveWindowPos();
    m_owner.ControlPanelClosed();
    DestroyWindow();
}

void CCtrlPan::PostNcDestroy() {
    // Also when the window went with its owner, not through OnCancel.
    m_owner.ControlPanelClosed();
    // This ends the object, so nothing may use it once the window is destroyed.
    delete this;
}

bool CCtrlPan::OnCommand(int id, int code, HWND control) {
    // A combo selection change is applied at once through OnOK, with the same validation as Apply.
    if (control && code == CBN_SELCHANGE && (id == IDC_CP_MODE || id == IDC_CP_DIVIDER)) {
        OnOK();
        return true;
    }
    if (control && code == BN_CLICKED) {
        for (int row = 0; row < kPanelRows; ++row) {
            // Each row's edge and CFD radio buttons switch that row's mode right away, without a
            // full OnOK.
            if (id == kPanelRowIds[row].edge || id == kPanelRowIds[row].cfd) {
                SetTriggerMode(row, id == kPanelRowIds[row].cfd ? TRGMODE_CFD : TRGMODE_ETR);
                return true;
            }
        }
        switch (id) {
            case IDC_CP_TRIG_FORCE_ON:
            case IDC_CP_TRIG_AUTO_ON:
            case IDC_CP_STOP_AT:
            case IDC_CP_RESTART:
            case IDC_CP_APPLY:
                OnOK();
                return true;
            case IDC_CP_BLOCK_COLOUR:  // STN_CLICKED of the colour label
                m_owner.OnTraceMap();
                return true;
            case IDC_CP_STATUS:
                m_owner.OnStatusWindow();
                return true;
            case IDC_CP_DIAGS:
                // The hidden diagnostics button is taken and does nothing.
                return true;
            default:
                break;
        }
    }
    return CPersPosDialog::OnCommand(id, code, control);
}
