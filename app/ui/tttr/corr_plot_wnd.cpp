// Drawing of the correlation plot.
#include "corr_plot_wnd.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "corr_plot_math.h"
#include "memory_dc.h"

namespace {

const COLORREF kBlack = RGB(0, 0, 0);
const COLORREF kWarningRed = RGB(230, 0, 0);  // as the dialog's own warnings
const COLORREF kGrid = RGB(200, 200, 200);
// Curve c goes with bit c of the show mask: bit 0 is AA in red, bit 1 is BB in green and bit 2 is
// AB in blue; kCurveLabel uses the same order.
const COLORREF kCurveColour[3] = {RGB(255, 0, 0), RGB(0, 180, 0), RGB(0, 0, 255)};
const char* const kCurveLabel[3] = {" AA ", " BB ", " AB "};
// Length in pixels of the axis ticks, drawn inward from the frame.
constexpr int kTick = 4;

SIZE TextSize(CDC& dc, const std::string& text) {
    SIZE size{};
    ::GetTextExtentPoint32A(dc, text.c_str(), static_cast<int>(text.size()), &size);
    return size;
}

// A pen selected for the lifetime of the object.
class PenScope {
  public:
    // The previous pen is put back before the new one is deleted, since a pen still selected into
    // a device context must not be deleted; copying is forbidden so that no pen is deleted twice.
    PenScope(CDC& dc, COLORREF colour) : m_dc(dc) {
        m_pen = ::CreatePen(PS_SOLID, 1, colour);
        m_old = ::SelectObject(dc, m_pen);
    }
    ~PenScope() {
        ::SelectObject(m_dc, m_old);
        ::DeleteObject(m_pen);
    }
    PenScope(const PenScope&) = delete;
    PenScope& operator=(const PenScope&) = delete;

  private:
    CDC& m_dc;
    HPEN m_pen;
    HGDIOBJ m_old;
};

}  // namespace

BOOL CCorrPlotWnd::CreateOver(CWnd& dialog, int placeholderId, UINT id) {
    // The placeholder's rectangle is taken in screen coordinates and mapped into the dialog's
    // client coordinates, both corners at once.
    HWND placeholder = ::GetDlgItem(dialog.m_hWnd, placeholderId);
    RECT r{};
    ::GetWindowRect(placeholder, &r);
    ::MapWindowPoints(nullptr, dialog.m_hWnd, reinterpret_cast<POINT*>(&r), 2);
    ::ShowWindow(placeholder, SW_HIDE);
    // Erasing is left to the drawing, which covers every pixel.
    const char* cls = AfxRegisterWndClass(0, ::LoadCursor(nullptr, IDC_ARROW));
    if (!CreateEx(WS_EX_STATICEDGE, cls, "", WS_CHILD | WS_VISIBLE, r.left, r.top, r.right - r.left,
                  r.bottom - r.top, dialog.m_hWnd,
                  reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)))) {
        return FALSE;
    }
    ::SetWindowPos(m_hWnd, placeholder, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    return TRUE;
}

void CCorrPlotWnd::Redraw() {
    // Before CreateOver has made the window, a call does nothing.
    if (m_hWnd == nullptr) return;
    // The window text carries the same numbers as the drawn read-outs; Invalidate without erasing,
    // followed by UpdateWindow, repaints at once.
    SetWindowText(ReadoutText());
    Invalidate(FALSE);
    UpdateWindow();
}

std::string CCorrPlotWnd::ReadoutText() const {
    // While the idle text is shown there are no read-outs, and the text is empty.
    if (m_idleText) return "";
    const ts770::CorrReadouts values = ts770::ComputeCorrReadouts(m_data);
    const double g0[3] = {values.g0AA, values.g0BB, values.g0AB};
    const double bright[3] = {values.brightA, values.brightB, values.brightAB};
    std::string text = "G(0) B";
    // A curve's line is added only when its bit is set: with mask 5 the text holds the AA and AB
    // lines.
    for (int c = 0; c < 3; ++c) {
        if (!(m_showMask & (1 << c))) continue;
        const ts770::CorrReadoutTexts texts = ts770::FormatCorrReadout(values, g0[c], bright[c]);
        text += std::string("\r\n") + kCurveLabel[c] + texts.g0 + texts.brightness;
    }
    const std::string share = ts770::FormatCorrCountedShare(m_data);
    if (!share.empty()) text += "\r\n" + share;
    return text;
}

bool CCorrPlotWnd::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    // Reporting the background as erased avoids a white flash before OnDraw, which fills the whole
    // client area itself.
    if (msg == WM_ERASEBKGND) {
        *result = 1;
        return true;
    }
    return CWnd::OnMessage(msg, wParam, lParam, result);
}

void CCorrPlotWnd::OnDraw(CDC& target) {
    RECT client{};
    GetClientRect(&client);
    // Everything is drawn into an off-screen bitmap of the client size and shown in one piece.
    CMemoryDC dc(target, client);
    dc.FillSolidRect(client, RGB(255, 255, 255));
    HGDIOBJ oldFont = ::SelectObject(dc, ::GetStockObject(ANSI_VAR_FONT));
    dc.SetBkMode(TRANSPARENT);
    // The width and height of five zeros size the margins left for the axis labels.
    const SIZE zeros = TextSize(dc, "00000");
    const ts770::PlotRect r = ts770::CorrPlotRect(client.right, client.bottom, zeros.cx, zeros.cy);
    // When the window is too small to leave a plot area, only the white background is drawn.
    if (r.right > r.left && r.bottom > r.top) {
        DrawLagAxis(dc, r);
        DrawGAxis(dc, r);
        {
            PenScope black(dc, kBlack);
            HGDIOBJ oldBrush = ::SelectObject(dc, ::GetStockObject(NULL_BRUSH));
            // GDI's Rectangle leaves out its right and bottom edges, hence the +1; the hollow
            // brush keeps the grid inside the frame visible.
            dc.Rectangle(r.left, r.top, r.right + 1, r.bottom + 1);
            ::SelectObject(dc, oldBrush);
        }
        // The curves are drawn after the frame and axes so they lie on top of them; the read-outs
        // or the idle text come last.
        DrawCurves(dc, r);
        if (m_idleText) {
            DrawIdleText(dc, r);
        } else {
            DrawReadouts(dc, r);
        }
    }
    ::SelectObject(dc, oldFont);
}

void CCorrPlotWnd::DrawLagAxis(CDC& dc, const ts770::PlotRect& r) {
    // The lag axis is logarithmic, with one equal step per decade: with exponents 2 to 6 on a
    // 400-pixel plot, decades is 4, and e = 3 lies 100 pixels from the left, labelled "1e-3",
    // since the label shows the exponent without its sign.
    const int decades = m_lagMaxExp - m_lagMinExp;
    // An empty or reversed exponent range draws no lag axis at all.
    if (decades <= 0) return;
    dc.SetTextColor(kBlack);
    for (int e = m_lagMinExp; e <= m_lagMaxExp; ++e) {
        const int x = r.left + (r.right - r.left) * (e - m_lagMinExp) / decades;
        // Grid lines are drawn only between the first and last decade, where the frame itself
        // stands.
        if (m_grid && e > m_lagMinExp && e < m_lagMaxExp) {
            PenScope grey(dc, kGrid);
            dc.MoveTo(x, r.top);
            dc.LineTo(x, r.bottom);
        }
        {
            PenScope black(dc, kBlack);
            dc.MoveTo(x, r.bottom);
            dc.LineTo(x, r.bottom - kTick);
        }
        char label[16];
        std::snprintf(label, sizeof label, "1e-%1d", e < 0 ? -e : e);
        const SIZE size = TextSize(dc, label);
        // Each label is centred under its tick, 3 pixels below the frame.
        dc.TextOut(x - size.cx / 2, r.bottom + 3, label);
    }
}

void CCorrPlotWnd::DrawGAxis(CDC& dc, const ts770::PlotRect& r) {
    // If CorrGAxisDivisions gives 4 for gMin 0.8 and gMax 1.2, the labels read 0.8, 0.9, 1.0, 1.1
    // and 1.2 from the bottom up, a quarter of the plot height apart.
    const int divisions = ts770::CorrGAxisDivisions(m_gMin, m_gMax);
    const char* format = ts770::CorrGAxisLabelFormat(m_gMin, m_gMax);
    const double span = static_cast<double>(m_gMax) - m_gMin;
    dc.SetTextColor(kBlack);
    for (int i = 0; i <= divisions; ++i) {
        const int y = r.bottom - (r.bottom - r.top) * i / divisions;
        if (m_grid && i > 0 && i < divisions) {
            PenScope grey(dc, kGrid);
            dc.MoveTo(r.left, y);
            dc.LineTo(r.right, y);
        }
        {
            PenScope black(dc, kBlack);
            dc.MoveTo(r.left, y);
            dc.LineTo(r.left + kTick, y);
        }
        char label[64];
        std::snprintf(label, sizeof label, format, m_gMin + span * i / divisions);
        const SIZE size = TextSize(dc, label);
        // The lowest label stays above the lag labels that start below the frame.
        const int top = std::min<int>(y - size.cy / 2, r.bottom + 2 - size.cy);
        // Labels are right-aligned 3 pixels left of the frame.
        dc.TextOut(r.left - size.cx - 3, top, label);
    }
}

void CCorrPlotWnd::DrawCurves(CDC& dc, const ts770::PlotRect& r) {
    // Only lags from first to last are plotted; when none qualify, nothing is drawn and no clip
    // region is made.
    const int last = ts770::CorrLastUsableLag(m_data);
    const int first = ts770::CorrFirstPlottedLag(m_data.tau.data(), last);
    if (first > last) return;
    // The clip rectangle includes the frame's right and bottom edges, and parts of a curve outside
    // it are not drawn.
    HRGN clip = ::CreateRectRgn(r.left, r.top, r.right + 1, r.bottom + 1);
    // The region is in device units; the off-screen bitmap's origin is the client's.
    ::SelectClipRgn(dc, clip);
    const double* curves[3] = {m_data.gAA.data(), m_data.gBB.data(), m_data.gAB.data()};
    std::vector<POINT> points;
    // Each shown curve becomes one polyline with its own pen, built from the same lag indices as
    // the others.
    for (int c = 0; c < 3; ++c) {
        if (!(m_showMask & (1 << c))) continue;
        points.clear();
        for (int i = first; i <= last; ++i) {
            points.push_back({ts770::CorrLagToX(m_data.tau[i], m_lagMinExp, m_lagMaxExp, r),
                              ts770::CorrGToY(curves[c][i], m_gMin, m_gMax, r)});
        }
        PenScope pen(dc, kCurveColour[c]);
        ::Polyline(dc, points.data(), static_cast<int>(points.size()));
    }
    ::SelectClipRgn(dc, nullptr);
    ::DeleteObject(clip);
}

void CCorrPlotWnd::DrawReadouts(CDC& dc, const ts770::PlotRect& r) {
    const ts770::CorrReadouts values = ts770::ComputeCorrReadouts(m_data);
    const double g0[3] = {values.g0AA, values.g0BB, values.g0AB};
    const double bright[3] = {values.brightA, values.brightB, values.brightAB};
    ts770::CorrReadoutTexts texts[3];
    // Three columns: the curve's name, G(0) and the brightness, right-aligned; the
    // brightness column as wide as its widest number, so that it never runs into G(0).
    const int column = TextSize(dc, " 00.000 ").cx;
    int brightColumn = column;
    for (int c = 0; c < 3; ++c) {
        texts[c] = ts770::FormatCorrReadout(values, g0[c], bright[c]);
        if (m_showMask & (1 << c)) {
            brightColumn = std::max<int>(brightColumn, TextSize(dc, texts[c].brightness).cx);
        }
    }
    const int lineHeight = TextSize(dc, "G").cy;
    // Columns are laid out from the right: with r.right 500, a column of 40 and a widest
    // brightness of 52, brightness ends at 494, G(0) at 442 and the labels at 402.
    const int right = r.right - 6;
    const int gRight = right - brightColumn;
    const int labelRight = gRight - column;
    int y = r.top + 4;
    auto rightText = [&dc](int x, int top, const std::string& text) {
        dc.TextOut(x - TextSize(dc, text).cx, top, text);
    };
    // On white, so that no grid line or curve crosses the numbers.
    dc.SetBkMode(OPAQUE);
    ::SetBkColor(dc, RGB(255, 255, 255));
    dc.SetTextColor(kBlack);
    rightText(gRight, y, "G(0)  ");
    rightText(right, y, "B   ");
    for (int c = 0; c < 3; ++c) {
        if (!(m_showMask & (1 << c))) continue;
        // Rows follow the header in curve order and skip hidden curves, so the shown lines stay
        // packed together.
        y += lineHeight;
        dc.SetTextColor(kCurveColour[c]);
        rightText(labelRight, y, kCurveLabel[c]);
        rightText(gRight, y, texts[c].g0);
        rightText(right, y, texts[c].brightness);
    }
    // Below the read-outs, in the dialog's warning red, while start photons were skipped.
    const std::string share = ts770::FormatCorrCountedShare(m_data);
    if (!share.empty()) {
        y += lineHeight;
        dc.SetTextColor(kWarningRed);
        rightText(right, y, share + "   ");
    }
    // The text mode goes back to transparent, as OnDraw set it.
    dc.SetBkMode(TRANSPARENT);
}

void CCorrPlotWnd::DrawIdleText(CDC& dc, const ts770::PlotRect& r) {
    static const char* const kLines[] = {
        "This mode performs real-time data collection.",
        "Do not run other programs to avoid loss of data.",
        "Main window and control panel are inactive now.",
        "Press F1 for help.",
    };
    dc.SetTextColor(kBlack);
    // The lines start a fifth of the way down the plot and are centred horizontally, each one
    // below the last by its own height.
    int y = r.top + (r.bottom - r.top) / 5;
    for (const char* line : kLines) {
        const SIZE size = TextSize(dc, line);
        dc.TextOut((r.left + r.right - size.cx) / 2, y, line);
        y += size.cy;
    }
}
