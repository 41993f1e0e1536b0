/*
 * Implements a modeless dialog that maps display rows to curve blocks. Each of the kDisplayTraces
 * rows has a block field with a spin, a show check box, details and clear buttons, read-outs and a
 * colour swatch. Edits and clicks change m_state and end in OnOK, which validates through DDX,
 * applies the state to the owner's model, and asks the owner to refresh, redraw and update the
 * control panel. The dialog's own writes to the block fields are wrapped in WithoutApply. The
 * object deletes itself in PostNcDestroy.
 */
#include "trace_map_dlg.h"

#include <cstdio>
#include <cstdlib>

#include "app_object.h"
#include "data_exchange.h"
#include "gdi.h"
#include "resource.h"
#include "trace_map_ids.h"

namespace ids = trace_map_ids;

namespace {

// The row whose control in column `column` has this id, or -1.
int RowOf(const int (&column)[kDisplayTraces], int id) {
    // The search is linear; -1 lets OnCommand go on to the next column.
    for (int k = 0; k < kDisplayTraces; ++k) {
        if (column[k] == id) return k;
    }
    return -1;
}

// The whole text as a decimal integer (surrounding blanks allowed).
bool ReadsAsInteger(const std::string& text, long* value) {
    const char* s = text.c_str();
    char* end = nullptr;
    // strtol skips leading blanks, and trailing blanks are skipped below: " 7 " reads as 7, while
    // "12a", "" and "-" are rejected.
    const long v = std::strtol(s, &end, 10);
    if (end == s) return false;
    while (*end == ' ' || *end == '\t') ++end;
    if (*end) return false;
    *value = v;
    return true;
}

}  // namespace

CTraceMap::CTraceMap(TraceMapOwner* view, CWnd* ownerWindow)
    : CPersPosDialog(kSection, IDD_TRACE_MAP, ownerWindow), m_view(view) {
    // The shared icon is not destroyed, while the clear icon loaded without LR_SHARED is destroyed
    // in the destructor.
    m_icon = static_cast<HICON>(::LoadImageA(::GetModuleHandleA(nullptr),
                                             MAKEINTRESOURCEA(IDR_MAINFRAME), IMAGE_ICON, 0, 0,
                                             LR_DEFAULTSIZE | LR_SHARED));
}

CTraceMap::~CTraceMap() {
    if (m_clearIcon) ::DestroyIcon(m_clearIcon);
}

BOOL CTraceMap::Create() {
    if (!CDialog::Create(IDD_TRACE_MAP, m_pParentWnd)) return FALSE;
    ShowWindow(SW_SHOW);
    return TRUE;
}

void CTraceMap::PostNcDestroy() {
    // Also when the window went with its owner, not through "Close".
    m_view->TraceMapClosed();
    // Deleting the object ends its life, so no member may be used after this line.
    delete this;
}

BOOL CTraceMap::OnInitDialog() {
    CPersPosDialog::OnInitDialog();
    m_clearIcon = static_cast<HICON>(::LoadImageA(
        ::GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDI_CLEAR_BLOCK), IMAGE_ICON, 16, 16, 0));
    for (int k = 0; k < kDisplayTraces; ++k) {
        // The spin range matches the DDV check in DoDataExchange.
        m_spin[k].SetRange32(0, kCurveBlocks - 1);
        ::SendDlgItemMessageA(m_hWnd, ids::kClear[k], BM_SETIMAGE, IMAGE_ICON,
                              reinterpret_cast<LPARAM>(m_clearIcon));
    }
    // The template title is kept so that TraceMapCaption rebuilds the caption from it each time.
    m_baseTitle = GetWindowText();
    SendMessage(WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(m_icon));
    UpdateBlockList(true);
    // Until this flag is set, OnOK and OnBlockChanged ignore field changes, so filling the fields
    // during set-up applies nothing.
    m_ready = 1;
    return TRUE;
}

void CTraceMap::DoDataExchange(CDataExchange* dx) {
    for (int k = 0; k < kDisplayTraces; ++k) {
        DDX_Control(dx, ids::kSpin[k], m_spin[k]);
        DDX_Text(dx, ids::kBlock[k], m_state.block[k]);
        // A value outside 0 to kCurveBlocks minus 1 makes UpdateData(TRUE) fail.
        DDV_MinMaxInt(dx, m_state.block[k], 0, kCurveBlocks - 1);
        DDX_Check(dx, ids::kShow[k], m_state.shown[k]);
    }
}

void CTraceMap::OnOK() {
    // Written back into the controls below: the fields must not apply again meanwhile.
    if (!m_hWnd || !m_ready) return;
    // DDX stores row by row, so a range error in row 3 would already have overwritten rows 0 to 2;
    // the snapshot undoes that.
    TraceMapState before = m_state;
    if (!UpdateData(TRUE)) {
        m_state = before;  // a range error leaves everything as it was
        return;
    }
    CHistogram& model = m_view->TraceMapModel();
    // The model is changed first, so the owner's refresh and the dialog's block list both see the
    // new mapping.
    ApplyTraceMap(m_state, model);
    m_view->RefreshTraceMap();
    UpdateBlockList(false);
    m_view->UpdateControlPanelTraceStatus();
    // The applied state is written back so that the controls show exactly what the model took.
    WithoutApply([this] { UpdateData(FALSE); });
    m_view->RedrawAllViews();
}

// DestroyWindow leads to PostNcDestroy, which tells the owner again and deletes the object.
void CTraceMap::OnCancel() {
    SaveWindowPos();
    m_ready = 0;
    m_view->TraceMapClosed();
    DestroyWindow();
}

bool CTraceMap::OnCommand(int id, int code, HWND control) {
    int row = -1;
    // Only EN_CHANGE from a block field counts; other notifications go to the base handler.
    if (code == EN_CHANGE && (row = RowOf(ids::kBlock, id)) >= 0) {
        OnBlockChanged(row);
        return true;
    }
    if (code == BN_CLICKED) {
        if ((row = RowOf(ids::kShow, id)) >= 0) {
            OnShowClicked(row);
            return true;
        }
        if ((row = RowOf(ids::kDetails, id)) >= 0) {
            OnCurveDetails(row);
            return true;
        }
        if ((row = RowOf(ids::kClear, id)) >= 0) {
            DeleteBlock(row);
            return true;
        }
        switch (id) {
            case IDC_TRACEMAP_ALL:
                OnShowAll();
                return true;
            case IDC_TRACEMAP_NONE:
                OnShowNone();
                return true;
            case IDC_TRACEMAP_PRESET0:
                OnMapPreset(0);
                return true;
            case IDC_TRACEMAP_PRESET16:
                OnMapPreset(16);
                return true;
            case IDC_TRACEMAP_PRESET32:
                OnMapPreset(32);
                return true;
            case IDC_TRACEMAP_PRESET48:
                OnMapPreset(48);
                return true;
            default:
                break;
        }
    }
    return CPersPosDialog::OnCommand(id, code, control);
}

void CTraceMap::OnShowClicked(int row) {
    m_state.shown[row] = !m_state.shown[row];
    // OnOK's UpdateData reads the check boxes again, so the shown flags end up as the controls
    // show them.
    OnOK();
}

void CTraceMap::OnBlockChanged(int row) {
    long value = 0;
    // Incomplete text such as an empty field is ignored, and a number outside the range is
    // rejected later by the DDV check in OnOK.
    if (!m_ready || !ReadsAsInteger(GetDlgItemText(ids::kBlock[row]), &value)) return;
    m_state.block[row] = static_cast<int>(value);
    OnOK();
}

void CTraceMap::OnCurveDetails(int row) {
    // The block comes from the model's current mapping for the row, not from the field's text.
    m_view->OpenCurveDetails(row, m_view->TraceMapModel().m_display.traceMap[row].block);
}

void CTraceMap::DeleteBlock(int row) {
    CHistogram& model = m_view->TraceMapModel();
    const int block = model.m_display.traceMap[row].block;
    char question[64];
    std::snprintf(question, sizeof question, "Really delete block %1d?", block);
    if (AfxMessageBox(question, MB_OKCANCEL) != IDOK) return;
    // After the deletion, the block fields are rewritten and the owner is refreshed, takes the
    // mapping back from the dialog and repaints.
    DeleteBlockData(model, block);
    UpdateBlockList(true);
    m_view->UpdateControlPanelTraceStatus();
    m_view->RefreshTraceMap();
    m_view->TakeTraceMapFromDialog();
    m_view->RepaintPlotArea();
}

// Only the controls change here; OnOK's UpdateData then copies them into m_state.
void CTraceMap::SetAllChecks(int check) {
    for (int k = 0; k < kDisplayTraces; ++k) {
        ::CheckDlgButton(m_hWnd, ids::kShow[k], check ? BST_CHECKED : BST_UNCHECKED);
    }
}

void CTraceMap::OnShowAll() {
    SetAllChecks(1);
    OnOK();
}

void CTraceMap::OnShowNone() {
    SetAllChecks(0);
    OnOK();
}

void CTraceMap::ShowBlockFields() {
    for (int k = 0; k < kDisplayTraces; ++k) {
        ::SetDlgItemInt(m_hWnd, ids::kBlock[k], static_cast<UINT>(m_state.block[k]), TRUE);
    }
}

void CTraceMap::OnMapPreset(int base) {
    WithoutApply([&] {
        // The state and the fields are changed together under WithoutApply, and one OnOK applies
        // the result.
        m_state.MapPreset(base);
        ShowBlockFields();
    });
    OnOK();
}

// Bit k of showMask checks row k, so 0b101 checks rows 0 and 2. Without a window the call does
// nothing.
void CTraceMap::ResetMapping(unsigned showMask) {
    if (!m_hWnd) return;
    for (int k = 0; k < kDisplayTraces; ++k) {
        ::CheckDlgButton(m_hWnd, ids::kShow[k], (showMask >> k) & 1u ? BST_CHECKED : BST_UNCHECKED);
    }
    WithoutApply([&] {
        m_state.ResetMapping(showMask);
        ShowBlockFields();
    });
    OnOK();
}

void CTraceMap::UpdateBlockList(bool withBlockFields) {
    if (!m_hWnd) return;
    const CHistogram& model = m_view->TraceMapModel();
    SetWindowText(TraceMapCaption(m_baseTitle, model));
    const bool measuring = m_view->IsMeasuring();
    for (int k = 0; k < kDisplayTraces; ++k) {
        if (m_readouts) {
            const TraceStatTexts& t = m_readouts->trace[k];
            SetDlgItemText(ids::kResolution[k], t.resolution);
            SetDlgItemText(ids::kTotal[k], t.total);
            SetDlgItemText(ids::kMaximum[k], t.maximum);
            SetDlgItemText(ids::kTime[k], t.timeOfMax);
            SetDlgItemText(ids::kWidth[k], t.width);
        }
        // The details and clear buttons are enabled per row from the model, the row's block and
        // whether a measurement runs.
        const BOOL enable = TraceRowActionsEnabled(model, m_state.block[k], measuring);
        ::EnableWindow(::GetDlgItem(m_hWnd, ids::kDetails[k]), enable);
        ::EnableWindow(::GetDlgItem(m_hWnd, ids::kClear[k]), enable);
        // OnOK passes false here and rewrites every field itself with UpdateData(FALSE)
        // afterwards.
        if (withBlockFields) {
            WithoutApply([&] {
                ::SetDlgItemInt(m_hWnd, ids::kBlock[k], static_cast<UINT>(m_state.block[k]), TRUE);
            });
        }
        ::CheckDlgButton(m_hWnd, ids::kShow[k], m_state.shown[k] ? BST_CHECKED : BST_UNCHECKED);
    }
}

// Nothing is drawn until m_traceColors is set.
void CTraceMap::OnPaint() {
    CPaintDC dc(this);
    if (!m_traceColors) return;
    for (int k = 0; k < kDisplayTraces; ++k) {
        HWND swatch = ::GetDlgItem(m_hWnd, ids::kSwatch[k]);
        if (!swatch) continue;
        RECT r{};
        ::GetWindowRect(swatch, &r);
        ::MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<POINT*>(&r), 2);
        ::InflateRect(&r, -4, -4);
        // Each swatch's screen rectangle is mapped into the dialog and inset by 4 pixels on every
        // side, so a 30 by 20 swatch gets a 22 by 12 fill in the row's colour.
        dc.FillSolidRect(r, m_traceColors[k]);
    }
}
