// Painting of the chart control: background and edge, frame, grid, texts, curves,
// selection circles and the crosshair. The positions and texts come from the model.
#include <algorithm>

#include "chart_paint_plan.h"
#include "curve_ctrl.h"
#include "gdi.h"

namespace {

// CreatePointFont takes tenths of a point, so 80 gives an 8-point font.
constexpr int kPointSize = 80;         // tenths of a point
// Pixels from the plot's left edge to the rotated y label; the y value labels fit between this
// offset plus one text height and 4 pixels left of the plot.
constexpr int kYLabelOffset = 60;      // rotated y-axis label, left of the plot
// Added to plot.bottom plus one text height to give the top of the x-axis label band, below the
// row of x value labels.
constexpr int kXLabelBandOffset = 15;  // x-axis label band, below the labels

SIZE TextSize(CDC& dc, const std::string& text) {
    SIZE size{};
    ::GetTextExtentPoint32A(dc, text.c_str(), static_cast<int>(text.size()), &size);
    return size;
}

void DrawTextIn(CDC& dc, const std::string& text, RECT r, UINT format) {
    // DT_NOPREFIX keeps an ampersand in a label from becoming an underline; DT_NOCLIP lets text
    // run past its box instead of being cut off.
    dc.DrawText(text, &r, format | DT_SINGLELINE | DT_NOPREFIX | DT_NOCLIP);
}

// Selects a GDI object for the lifetime of the scope.
class Selected {
  public:
    // The destructor puts back the previous object, so the pen, brush or font can be destroyed
    // after it; declare Selected after the object so that it is destroyed first.
    Selected(CDC& dc, HGDIOBJ object) : m_dc(dc), m_old(dc.SelectObject(object)) {}
    ~Selected() { m_dc.SelectObject(m_old); }
    Selected(const Selected&) = delete;
    Selected& operator=(const Selected&) = delete;

  private:
    CDC& m_dc;
    HGDIOBJ m_old;
};

}  // namespace

void CCurveCtrl::Paint(CDC& dc, const RECT& client) {
    dc.FillSolidRect(client, m_backColour);
    RECT edge = client;
    ::DrawEdge(dc, &edge, EDGE_ETCHED, BF_LEFT | BF_TOP);
    // Layout computes the plot rectangle and the curves' screen points that every draw step below
    // reads, so it must run before them.
    Layout(ChartRect{client.left, client.top, client.right, client.bottom});

    CFont font;
    font.CreatePointFont(kPointSize, "Arial", dc);
    // The font stays selected for axes, curves and crosshair; DrawAxes reads it back with
    // GetCurrentObject to build the rotated font.
    Selected useFont(dc, font.GetSafeHandle());
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextColor(m_axisColour);
    DrawAxes(dc, client);
    DrawCurves(dc);
    DrawCrossHair(dc);
}

void CCurveCtrl::DrawAxes(CDC& dc, const RECT& client) {
    const ChartRect& plot = GetPlotRect();
    const int width = plot.right - plot.left;
    const int height = plot.bottom - plot.top;
    {
        CPen pen(PS_SOLID, 1, m_axisColour);
        CBrush brush(m_backColour);
        Selected usePen(dc, pen.GetSafeHandle());
        Selected useBrush(dc, brush.GetSafeHandle());
        // The frame lies one pixel outside the plot on each side and is filled with the background
        // brush.
        dc.Rectangle(plot.left - 1, plot.top - 1, plot.right + 1, plot.bottom + 1);
    }
    {
        CPen grid(GetGridLineStyle(), 1, m_gridColour);
        Selected usePen(dc, grid.GetSafeHandle());
        dc.SetBkMode(TRANSPARENT);
        // Five horizontal bands and ten vertical ones: with height 200 the inner lines sit at
        // top+40, 80, 120 and 160, and the frame forms the edges.
        for (int k = 1; k < 5; ++k) {
            const int y = plot.top + height * k / 5;
            dc.MoveTo(plot.left, y);
            dc.LineTo(plot.right, y);
        }
        for (int j = 1; j < 10; ++j) {
            const int x = plot.left + width * j / 10;
            dc.MoveTo(x, plot.top);
            dc.LineTo(x, plot.bottom);
        }
    }
    // Height of one line in the selected font, used to place every label row.
    const int textHeight = TextSize(dc, "0").cy;
    DrawTextIn(dc, GetTitle(), RECT{client.left, client.top, client.right, plot.top},
               DT_CENTER | DT_VCENTER);
    const int band = plot.bottom + kXLabelBandOffset + textHeight;
    DrawTextIn(dc, GetXAxisLabel(), RECT{plot.left, band, plot.right, band + textHeight},
               DT_CENTER | DT_TOP);

    // Labels need a non-empty view range; labels is indexed 0 through 10, one entry per vertical
    // grid position.
    if (GetCurveCount() > 0 && GetViewXMax() > GetViewXMin()) {
        const auto labels = XLabelTexts(GetViewXMin(), GetViewXMax());
        int widest = 0;
        for (const auto& t : labels)
            widest = std::max(widest, static_cast<int>(TextSize(dc, t).cx));
        // When the plot is narrower than eleven of the widest labels, only even positions get one:
        // a 300-pixel plot with 30-pixel labels gives 300 < 330, so six labels at 0, 2, ... 10.
        const bool everyOther = width < 11 * widest;
        const int top = plot.bottom + textHeight / 2;
        for (int j = 0; j <= 10; ++j) {
            if (everyOther && j % 2) continue;
            const int x = plot.left + width * j / 10;
            DrawTextIn(dc, labels[j], RECT{x - widest, top, x + widest, top + textHeight},
                       DT_CENTER | DT_TOP);
        }
    }
    if (GetCurveCount() > 0 && GetYMax() > GetYMin()) {
        // The y values at the frame's edges and the horizontal grid lines.
        const auto labels = YLabelTexts(GetYMin(), GetYMax());
        for (int l = 0; l <= 5; ++l) {
            const int y = plot.bottom - height * l / 5;
            DrawTextIn(dc, labels[l],
                       RECT{plot.left - kYLabelOffset + textHeight, y - textHeight / 2,
                            plot.left - 4, y + textHeight / 2 + 1},
                       DT_RIGHT | DT_VCENTER);
        }
    }

    LOGFONTA rotated{};
    ::GetObjectA(::GetCurrentObject(dc, OBJ_FONT), sizeof rotated, &rotated);
    // 900 tenths of a degree turns the text a quarter turn, so it reads from bottom to top.
    rotated.lfEscapement = rotated.lfOrientation = 900;
    rotated.lfWeight = 100;
    CFont yFont;
    yFont.CreateFontIndirect(&rotated);
    Selected useFont(dc, yFont.GetSafeHandle());
    const int labelWidth = TextSize(dc, GetYAxisLabel()).cx;
    // Rotated text runs upward from its anchor, so the anchor sits half the label's length below
    // the plot's middle to centre it.
    dc.TextOut(plot.left - kYLabelOffset, plot.top + height / 2 + labelWidth / 2, GetYAxisLabel());
}

void CCurveCtrl::DrawCurves(CDC& dc) {
    const ChartRect& plot = GetPlotRect();
    // SaveDC and RestoreDC undo the clip after the loop; the clip ends one pixel past the right
    // and bottom edges.
    const int saved = ::SaveDC(dc);
    ::IntersectClipRect(dc, plot.left, plot.top, plot.right + 1, plot.bottom + 1);
    for (int i = 0; i < GetCurveCount(); ++i) {
        const CCurve& curve = *GetCurve(i);
        if (!curve.m_visible || curve.m_x.empty()) continue;
        CPen pen(curve.m_penStyle, curve.m_penWidth, curve.m_colour);
        CBrush brush(curve.m_colour);
        Selected usePen(dc, pen.GetSafeHandle());
        Selected useBrush(dc, brush.GetSafeHandle());
        // A single point has no segment, so it is drawn as a filled square about the pen width
        // wide: width 3 gives half 2 and a 5-pixel square.
        if (curve.m_x.size() == 1) {
            const ChartPoint p = curve.m_screenPoints[0];
            const int half = (curve.m_penWidth + 1) / 2;
            if (!IsOutsidePoint(p))
                dc.Rectangle(p.x - half, p.y - half, p.x + half + 1, p.y + half + 1);
        } else {
            // CurvePolyline gives the screen line; with fewer than two points nothing is drawn.
            const auto line = CurvePolyline(*this, curve);
            if (line.size() > 1) {
                std::vector<POINT> points;
                for (const auto& p : line) points.push_back(POINT{p.x, p.y});
                ::Polyline(dc, points.data(), static_cast<int>(points.size()));
            }
        }
        if (curve.m_selected) {
            // Selection circles grow with the pen: width 2 gives radius 3 and a 7-pixel circle,
            // filled with the curve's brush.
            const int r = curve.m_penWidth + 1;
            for (const auto& p : curve.m_screenPoints) {
                if (!IsOutsidePoint(p)) ::Ellipse(dc, p.x - r, p.y - r, p.x + r + 1, p.y + r + 1);
            }
        }
    }
    ::RestoreDC(dc, saved);
}

void CCurveCtrl::DrawCrossHair(CDC& dc) {
    if (!IsCrossHairEnabled() || !MouseInPlot()) return;
    const ChartRect& plot = GetPlotRect();
    const ChartPoint m = GetMousePoint();
    CPen pen(PS_SOLID, 1, m_axisColour);
    Selected usePen(dc, pen.GetSafeHandle());
    dc.MoveTo(m.x, plot.top);
    dc.LineTo(m.x, plot.bottom);
    dc.MoveTo(plot.left, m.y);
    dc.LineTo(plot.right, m.y);
    float x = 0, y = 0;
    // The value text appears only when ScreenToData converts the mouse point; it is right-aligned
    // in a row just above the plot.
    if (GetCurveCount() > 0 && ScreenToData(m, &x, &y)) {
        const int textHeight = TextSize(dc, "0").cy;
        DrawTextIn(dc, CrosshairText(x, y),
                   RECT{plot.left, plot.top - textHeight - 2, plot.right, plot.top - 2},
                   DT_RIGHT | DT_TOP);
    }
}
