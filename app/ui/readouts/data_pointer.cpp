/*
 * Implements the modeless data cursor. The trace field can be changed by typing, by the spin
 * control or by Enter, and every path ends in OnOK. OnOK applies the trace, redraws all views when
 * the trace changed, and clears the read-outs. The main view calls UpdateReadouts with a picked
 * bin, and PickReadouts turns that bin and the shared static reference into the six texts. m_hold
 * decides whether x2/y2 survive a clear. m_ready and m_settingField keep EN_CHANGE from the
 * dialog's own writes out of OnTraceEdited.
 */
#include "data_pointer.h"

#include <windows.h>
// (needs windows.h first)
#include <commctrl.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "beep.h"
#include "data_exchange.h"
#include "gdi.h"
#include "histogram.h"
#include "readout_owner.h"
#include "resource.h"
#include "spin_notify.h"

namespace {

// The order is x1, y1, x2, y2, dx, dy. ClearReadouts walks these controls.
const int kReadoutIds[] = {IDC_DP_X1, IDC_DP_Y1, IDC_DP_X2, IDC_DP_Y2, IDC_DP_DX, IDC_DP_DY};

// The whole text as an integer (surrounding blanks allowed).
bool ReadsAsInteger(const std::string& text, long long* value) {
    const char* s = text.c_str();
    char* end = nullptr;
    // errno is reset so that only this call's ERANGE counts. For example, "12 " reads as 12, while
    // "1x", "" and a 20-digit number fail.
    errno = 0;
    const long long v = std::strtoll(s, &end, 10);
    if (end == s || errno != 0) return false;
    while (*end == ' ') ++end;
    if (*end != '\0') return false;
    *value = v;
    return true;
}

}  // namespace

// A function-local static, so every data cursor window of the run shares one reference, and it
// outlives the dialog.
CursorReference& CDataPointer::Reference() {
    static CursorReference reference;
    return reference;
}

CDataPointer::CDataPointer(ReadoutOwner& owner)
    : CDialog(IDD_DATA_POINTER, nullptr), m_owner(owner) {}

BOOL CDataPointer::Create() {
    if (!CDialog::Create(IDD_DATA_POINTER, nullptr)) return FALSE;
    ShowWindow(SW_SHOW);
    return TRUE;
}

BOOL CDataPointer::OnInitDialog() {
    const CHistogram& model = m_owner.ReadoutModel();
    m_appliedTrace = 0;
    // Picks the first shown trace that displays the current block. For example, if only trace 3
    // shows curBlock, 3 is picked. If none does, trace 0 is used.
    for (int k = 0; k < kDisplayTraces; ++k) {
        if (model.m_display.traceMap[k].shown &&
            model.m_display.traceMap[k].block == model.m_meas.curBlock) {
            m_appliedTrace = k;
            break;
        }
    }
    // Only the low 24 bits, the RGB part, are kept.
    m_swatchColour = static_cast<COLORREF>(model.m_display.traceColors[m_appliedTrace] & 0xFFFFFF);
    m_traceField = m_appliedTrace;
    CDialog::OnInitDialog();
    ::SendDlgItemMessageA(m_hWnd, IDC_DP_TRACE_SPIN, UDM_SETRANGE32, 0, 15);
    ShowTraceField();
    ClearReadouts();
    m_hold = 0;
    // Set last, so EN_CHANGE raised while the field was filled during init is ignored.
    m_ready = 1;
    return TRUE;
}

void CDataPointer::DoDataExchange(CDataExchange* dx) {
    DDX_Text(dx, IDC_DP_TRACE, m_traceField);
    DDV_MinMaxInt(dx, m_traceField, 0, 15);
}

void CDataPointer::ShowTraceField() {
    char text[16];
    std::snprintf(text, sizeof text, "%i", m_traceField);
    // The flag is raised around the write, so the EN_CHANGE it causes does not re-enter
    // OnTraceEdited.
    m_settingField = true;
    AfxSetWindowText(::GetDlgItem(m_hWnd, IDC_DP_TRACE), text);  // the caret stays while typing
    m_settingField = false;
    ::SendDlgItemMessageA(m_hWnd, IDC_DP_TRACE_SPIN, UDM_SETPOS32, 0, m_traceField);
}

void CDataPointer::OnOK() {
    // The hold state is re-read only on a real trace change. The read-outs are cleared every time.
    if (m_traceField != m_appliedTrace) {
        m_hold = m_owner.HoldActive() ? 1 : 0;
        m_owner.RedrawAllViews();  // the cursor marks move to the new trace
    }
    m_appliedTrace = m_traceField;
    m_owner.UpdateCursorColor();
    ShowTraceField();
    ClearReadouts();
}

void CDataPointer::OnTraceEdited() {
    if (m_settingField || !m_ready) return;
    long long typed = 0;
    // Partial input such as "", "-" or "3a" is left alone until it reads as a whole integer.
    if (!ReadsAsInteger(GetDlgItemText(IDC_DP_TRACE), &typed)) return;
    if (UpdateData(TRUE)) {
        OnOK();
        return;
    }
    // The range message was shown: the nearer end is taken like any other entry.
    m_traceField = typed < 0 ? 0 : 15;
    ShowTraceField();
    OnOK();
}

void CDataPointer::OnCancel() {
    m_owner.DataCursorClosed();
    m_owner.RedrawAllViews();  // the marks disappear
    DestroyWindow();
}

void CDataPointer::PostNcDestroy() {
    delete this;
}

bool CDataPointer::OnCommand(int id, int code, HWND control) {
    if (control && id == IDC_DP_TRACE && code == EN_CHANGE) {
        OnTraceEdited();
        return true;
    }
    return CDialog::OnCommand(id, code, control);
}

bool CDataPointer::OnNotify(const NMHDR& header, LRESULT* result) {
    SpinClick click{};
    if (ReadSpinClick(header, &click) && click.id == IDC_DP_TRACE_SPIN) {
        // For example, a field of 15 with delta +1 gives 16, which beeps, is held at 15 and is
        // still applied.
        int value = m_traceField + click.delta;
        if (value > 15 || value < 0) {
            value = value > 15 ? 15 : 0;
            AfxBeep();
        }
        m_traceField = value;
        ShowTraceField();
        OnOK();
        *result = 1;  // the position follows the field (ShowTraceField)
        return true;
    }
    return CDialog::OnNotify(header, result);
}

BOOL CDataPointer::PreTranslateMessage(MSG* msg) {
    if ((msg->message == WM_KEYDOWN || msg->message == WM_KEYUP) &&
        (msg->wParam == VK_SHIFT || msg->wParam == VK_CAPITAL)) {
        // Auto-repeat of a held key is no new press.
        const bool repeat = msg->message == WM_KEYDOWN && (msg->lParam & (1L << 30)) != 0;
        // Shift and Caps Lock go to the owner whichever control has the focus, and the base still
        // processes the key.
        if (!repeat) m_owner.CursorKey(msg->wParam, msg->message == WM_KEYDOWN);
    }
    return CDialog::PreTranslateMessage(msg);
}

void CDataPointer::UpdateReadouts(int bin) {
    // Ignored once the window is gone or for a bin outside the histogram.
    if (!m_hWnd || bin < 0 || bin >= kHistogramBins) return;
    const CHistogram& model = m_owner.ReadoutModel();
    const int block = model.m_display.traceMap[m_appliedTrace].block;
    // The resolution is 0 when the trace's block is no valid curve index, for example -1.
    const double resolution =
        block >= 0 && block < kCurveBlocks && block < static_cast<int>(model.m_curves.size())
            ? model.m_curves[static_cast<size_t>(block)].resolution
            : 0.0;
    const DisplayCurveBuffer& buffer = model.DisplayBuffer(m_appliedTrace);
    const CursorReadouts r = PickReadouts(resolution, static_cast<uint32_t>(buffer.counts[bin]),
                                          buffer.times[bin], m_hold != 0, Reference());
    SetDlgItemText(IDC_DP_X1, r.x1);
    SetDlgItemText(IDC_DP_Y1, r.y1);
    SetDlgItemText(IDC_DP_X2, r.x2);
    SetDlgItemText(IDC_DP_Y2, r.y2);
    SetDlgItemText(IDC_DP_DX, r.dx);
    SetDlgItemText(IDC_DP_DY, r.dy);
}

void CDataPointer::ClearReadouts() {
    for (int id : kReadoutIds) {
        // While holding, x2/y2 keep showing the held reference.
        if (m_hold && (id == IDC_DP_X2 || id == IDC_DP_Y2)) continue;
        SetDlgItemText(id, kNoReadout);
    }
}

void CDataPointer::SetSwatchColour(COLORREF colour) {
    m_swatchColour = colour;
    RepaintSwatch();
}

RECT CDataPointer::SwatchArea() const {
    RECT r{};
    HWND swatch = ::GetDlgItem(m_hWnd, IDC_DP_SWATCH);
    ::GetWindowRect(swatch, &r);
    ::MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<POINT*>(&r), 2);
    ::InflateRect(&r, -4, -4);
    return r;
}

void CDataPointer::RepaintSwatch() {
    if (!m_hWnd) return;
    const RECT r = SwatchArea();
    ::InvalidateRect(m_hWnd, &r, TRUE);
}

void CDataPointer::OnPaint() {
    // The dialog's background is erased already; the swatch goes over it.
    CPaintDC dc(this);
    OnDraw(dc);
}

void CDataPointer::OnDraw(CDC& dc) {
    const RECT r = SwatchArea();
    HBRUSH brush = ::CreateSolidBrush(m_swatchColour);
    ::FillRect(dc.m_hDC, &r, brush);
    ::DeleteObject(brush);
}
