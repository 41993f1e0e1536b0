// CHistogram::DrawPlot: geometry, the curves of the shown display traces with their
// display buffers, and the trace legend on paper.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "control_access.h"
#include "plot_geometry.h"

namespace plot {

// Offsets inside outer, one pixel in from the plot edge, plus sizes and scales. Example:
// outer.left 10, plot.left 60 and plot.right 461 give x0 51, w 400 and tick 6; a 0 to 200 ns axis
// then gives 2 pixels per ns.
Geometry MakeGeometry(const CHistogram& model, const CanvasRect& outer, const CanvasRect& plot) {
    Geometry g{};
    g.x0 = plot.left - outer.left + 1;
    g.y0 = plot.top - outer.top + 1;
    g.w = plot.right - plot.left - 1;
    g.h = plot.bottom - plot.top - 1;
    g.bottomMargin = outer.bottom - plot.bottom;
    g.tick = g.x0 / 8;
    g.timeMin = static_cast<uint32_t>(model.m_display.timeAxisFrom);
    g.timeMax = static_cast<uint32_t>(model.m_display.timeAxisTo);
    const uint32_t timeSpan = std::max<uint32_t>(g.timeMax - g.timeMin, 1u);
    g.pixelsPerNs = static_cast<float>(g.w) / static_cast<float>(timeSpan);
    g.countMin = model.m_display.countAxisFrom;
    g.countMax = model.m_display.countAxisTo;
    g.logarithmic = model.m_display.countAxisLog != 0;
    const float countSpan = static_cast<float>(static_cast<uint32_t>(g.countMax - g.countMin));
    // A span under 5 counts gives one division per count, at least one; anything larger gives 5.
    // So a 0 to 3 axis has 3 divisions and a 0 to 1000 axis has 5.
    g.divisions = countSpan < 5.0f ? std::max(static_cast<int>(countSpan), 1) : 5;
    g.pixelsPerCount = static_cast<float>(g.h) / std::max(countSpan, 1.0f);
    // On the log scale, a countMin of 0 starts at exponent -1; otherwise the start is the floor of
    // log10(countMin). The top is the ceiling of log10(countMax). Example: 0 to 1000 gives -1 and
    // 3, so 4 decades of 100 pixels on h 400.
    g.lowestExponent =
        g.countMin == 0 ? -1 : static_cast<int>(std::log10(static_cast<double>(g.countMin)));
    const int highest = static_cast<int>(
        std::ceil(std::log10(static_cast<double>(std::max<uint32_t>(g.countMax, 1u)))));
    g.decades = std::max(highest - g.lowestExponent, 1);
    g.pixelsPerDecade = static_cast<float>(g.h) / static_cast<float>(g.decades);
    return g;
}

// Returns y measured down from the plot's top: 0 at the top, h at the bottom. Example: h 400 on a
// 0 to 1000 axis, count 500 gives v 200 and y 200. On a log axis from exponent -1 with 100 px per
// decade, count 1 gives v 100 and y 300.
int CountToY(const Geometry& g, uint32_t count) {
    float v;
    if (g.logarithmic) {
        const float decade = count == 0 ? -2147483647.0f : std::log10(static_cast<float>(count));
        v = (decade - static_cast<float>(g.lowestExponent)) * g.pixelsPerDecade;
    } else {
        v = (static_cast<float>(count) - static_cast<float>(g.countMin)) * g.pixelsPerCount;
    }
    if (!(v >= 0.0f)) return g.h > 0 ? g.h : 0;  // below the range (or no number)
    if (v >= static_cast<float>(g.h)) return 0;  // at or above the top
    const int q = static_cast<int>(std::floor(v));
    return q < g.h ? g.h - q : 0;
}

}  // namespace plot

namespace {

using plot::Geometry;

// Plot points of one trace: two per bin at most; shared by all traces, refilled for
// each. Used on the user-interface thread only.
CanvasPoint g_points[2 * kHistogramBins];

int FloorToInt(float v) {
    return static_cast<int>(std::floor(v));
}

// Fills the point buffer with the trace's curve (and its display buffer when one is
// given); returns the number of points.
int TracePoints(const CHistogram& model, const Geometry& g, int block, DisplayCurveBuffer* buf) {
    const CurveRecord& curve = model.m_curves[block];
    const uint32_t* counts = model.CountBuffer(block);
    // At most kHistogramBins bins are read, which keeps the points within g_points' two per bin.
    const int length = std::min(curve.numberOfBins, kHistogramBins);
    if (counts == nullptr || length <= 0 || !std::isfinite(curve.resolution)) return 0;
    // resolution is in ps per bin. Example: 32 ps is 0.032 ns per bin, which at 2 px per ns is
    // 0.064 px, so such bins are merged per column below.
    const float nsPerBin = static_cast<float>(curve.resolution / 1000.0);
    const float pixelsPerBin = nsPerBin * g.pixelsPerNs;
    const float halfBin = pixelsPerBin / 2;
    const float timeMin = static_cast<float>(g.timeMin);
    const float timeMax = static_cast<float>(g.timeMax);
    const bool lines = model.m_display.drawMode != 0;
    int columnMin = 100000;
    int columnMax = 0;
    int last = 0;  // G: x of the last point
    int n = 0;
    int first = -1;
    int visited = 0;
    for (int i = 0; i < length && last < g.w; ++i) {
        // t is the bin centre in ns. first is the first bin at or after the axis start, and it is
        // set even when that bin already lies past the end.
        const float t = nsPerBin * (static_cast<float>(i) + 0.5f);
        if (t < timeMin) continue;
        if (first < 0) first = i;
        if (t > timeMax) break;
        const int y = plot::CountToY(g, counts[i]);
        const float x = (t - timeMin) * g.pixelsPerNs;
        const int fx = FloorToInt(x);
        // Bins wider than 0.3 px get their own points. Lines mode uses one point per bin centre.
        // Otherwise each bin adds a step from the previous right edge to its own right edge,
        // floored and clamped to w.
        if (pixelsPerBin > 0.3f) {
            if (lines) {
                g_points[n++] = {fx, y};
                last = fx;
            } else {
                g_points[n++] = {last, y};
                const float right = std::floor(x + halfBin);
                last = right < static_cast<float>(g.w) ? static_cast<int>(right) : g.w;
                g_points[n++] = {last, y};
            }
        } else if (x < static_cast<float>(last) + 1) {
            columnMin = std::min(columnMin, y);
            columnMax = std::max(columnMax, y);
        } else {
            last = fx;
            g_points[n++] = {last, columnMin};
            g_points[n++] = {last, columnMax};
            columnMin = columnMax = y;
        }
        // The display buffer is indexed by bin, not by point. It records every visited bin, merged
        // ones included, with its pixel, raw count and time.
        if (buf != nullptr) {
            buf->points[i] = DisplayPoint{fx, y};
            buf->counts[i] = static_cast<int>(counts[i]);
            buf->times[i] = t;
        }
        ++visited;
    }
    if (buf != nullptr) {
        buf->first = first;
        buf->count = visited;
    }
    return n;
}

// Fewer than two points draw nothing. Paper gets one MoveTo/LineTo pair per segment; the screen
// gets a single Polyline.
void DrawPoints(PlotCanvas& dc, int n, bool printing) {
    if (n < 2) return;
    if (!printing) {
        dc.Polyline(g_points, n);
        return;
    }
    for (int j = 1; j < n; ++j) {
        dc.MoveTo(g_points[j - 1].x, g_points[j - 1].y);
        dc.LineTo(g_points[j].x, g_points[j].y);
    }
}

void DrawTrace(CHistogram& model, PlotCanvas& dc, const Geometry& g, int k, int penWidth,
               bool printing) {
    // Paper drawing leaves the screen's display buffers alone.
    DisplayCurveBuffer* buf = printing ? nullptr : &model.DisplayBuffer(k);
    // first -1 marks the buffer as holding no bins; the count is cleared only for a shown trace.
    if (buf != nullptr) buf->first = -1;
    const TraceMapEntry& entry = model.m_display.traceMap[k];
    if (!entry.shown) return;
    if (buf != nullptr) buf->count = 0;
    if (entry.block < 0 || entry.block >= kCurveBlocks) return;
    const int n = TracePoints(model, g, entry.block, buf);
    const int pen = dc.CreatePen(model.m_display.traceColors[k], penWidth);
    // A failed pen is reported, and the trace is still drawn with whatever pen is already
    // selected.
    if (pen == 0) {
        char text[64];
        std::snprintf(text, sizeof text, "Create Pen failed %d", k);
        control::Host(model).ShowMessage(text);
    }
    const int previous = pen != 0 ? dc.SelectPen(pen) : 0;
    DrawPoints(dc, n, printing);
    // The previous pen is selected back before the created one is deleted, so the pen being
    // deleted is never the selected one.
    if (pen != 0) {
        dc.SelectPen(previous);
        dc.DeletePen(pen);
    }
}

// Lists each shown trace's block number, right-aligned, beside a line in its colour, inside a
// white box at the top right. Example: text 15 high gives 20-pixel rows, a box starting at y 10
// and a first baseline at 20. A width of 700 puts the box's right edge at 693.
void DrawLegend(CHistogram& model, PlotCanvas& dc, const Geometry& g, int penWidth) {
    int widest = 0;
    int shown = 0;
    for (const TraceMapEntry& entry : model.m_display.traceMap) {
        if (!entry.shown) continue;
        widest = std::max(widest, dc.TextExtent(std::to_string(entry.block)).cx);
        ++shown;
    }
    const int a = dc.TextExtent("5").cx / 2;
    const int gap = g.w / 35;
    const int oneHeight = dc.TextExtent("1").cy;
    const int lineHeight = oneHeight + 5;
    const int right = g.w - g.w / 100;
    const int left = right - gap - 3 * a - widest;
    const int top = lineHeight - lineHeight / 2;
    dc.FillRect(CanvasRect{left, top, right, top + shown * lineHeight}, plot::kWhite);
    dc.SetTextAlign(TextAlign::RightBaseline);
    int y = lineHeight;
    for (int k = 0; k < kDisplayTraces; ++k) {
        const TraceMapEntry& entry = model.m_display.traceMap[k];
        if (!entry.shown) continue;
        const int pen = dc.CreatePen(model.m_display.traceColors[k], penWidth);
        const int previous = pen != 0 ? dc.SelectPen(pen) : 0;
        dc.MoveTo(left + 2 * a + widest, y);
        dc.LineTo(left + 2 * a + gap + widest, y);
        if (pen != 0) {
            dc.SelectPen(previous);
            dc.DeletePen(pen);
        }
        dc.WriteText(left + a + widest, y + oneHeight / 3, std::to_string(entry.block));
        y += lineHeight;
    }
}

}  // namespace

// Axes are drawn with the viewport at outer's top-left. Curves are drawn with it one pixel inside
// plotRect, matching the 0 to w and 0 to h range of the trace points.
void CHistogram::DrawPlot(PlotCanvas& dc, const CanvasRect& outer, const CanvasRect& plotRect,
                          int penWidth, int printing, int legend) {
    const Geometry g = plot::MakeGeometry(*this, outer, plotRect);
    const CanvasPoint origin = dc.GetViewportOrigin();
    const plot::Pens pens{dc.CreatePen(plot::kBlack, penWidth), dc.CreatePen(plot::kGrey, penWidth),
                          dc.CreatePen(plot::kLightGrey, penWidth)};
    // The pen selected on entry is restored before the three axis pens are deleted.
    const int entryPen = pens.black != 0 ? dc.SelectPen(pens.black) : 0;
    // A repaint of the plot area alone redraws only the curves.
    if (m_display.plotRefresh || !(dc.ClipBox() == plotRect)) {
        dc.SetTransparentBackground();
        dc.SetTextAlign(TextAlign::CentreTop);
        dc.SetViewportOrigin(origin.x + outer.left, origin.y + outer.top);
        plot::DrawAxes(dc, g, pens, m_profile.grid != 0, printing != 0);
    }
    dc.SetViewportOrigin(origin.x + plotRect.left + 1, origin.y + plotRect.top + 1);
    for (int k = 0; k < kDisplayTraces; ++k) DrawTrace(*this, dc, g, k, penWidth, printing != 0);
    if (printing && legend) DrawLegend(*this, dc, g, penWidth);
    if (entryPen != 0) dc.SelectPen(entryPen);
    for (int pen : {pens.black, pens.grey, pens.lightGrey}) {
        if (pen != 0) dc.DeletePen(pen);
    }
    // Once cleared, a later repaint clipped to the plot rectangle redraws only the curves.
    m_display.plotRefresh = 0;
    // The viewport ends at (0, 0), not at the origin read on entry.
    dc.SetViewportOrigin(0, 0);
}
