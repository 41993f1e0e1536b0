// Frame, time axis, count axis (linear or logarithmic) and the vertical caption of
// the histogram plot.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "plot_geometry.h"

namespace plot {
namespace {

struct TimeScale {
    const char* format;
    const char* unit;  // µ is the single byte 0xB5
    double divisor;
};

// Chooses the unit and decimals from the larger time limit in ns. Example: 5000 ns gives µs with
// three decimals, so 2500 ns prints 2.500.
TimeScale ChooseTimeScale(uint32_t larger) {
    if (larger < 1000u) return {"%-3.1f", "ns", 1.0};
    if (larger < 10000u) return {"%-3.3f", "\xB5s", 1e3};
    if (larger < 100000u) return {"%-3.2f", "\xB5s", 1e3};
    if (larger < 1000000u) return {"%-3.1f", "\xB5s", 1e3};
    if (larger < 10000000u) return {"%-3.3f", "ms", 1e6};
    if (larger < 100000000u) return {"%-3.2f", "ms", 1e6};
    return {"%-3.1f", "ms", 1e6};
}

int RoundDown(double v) {
    return static_cast<int>(std::floor(v));
}

// Draws from the current point, the tick end just drawn, in the grid pen, then selects black
// again.
void GridLine(PlotCanvas& dc, const Pens& pens, int pen, int x, int y) {
    Use(dc, pen);
    dc.LineTo(x, y);
    Use(dc, pens.black);
}

void DrawFrame(PlotCanvas& dc, const Geometry& g) {
    dc.MoveTo(g.x0, g.y0);
    dc.LineTo(g.x0, g.y0 + g.h);
    dc.LineTo(g.x0 + g.w, g.y0 + g.h);
    dc.LineTo(g.x0 + g.w, g.y0);
    dc.LineTo(g.x0, g.y0);
}

void DrawTimeAxis(PlotCanvas& dc, const Geometry& g, const Pens& pens, bool grid) {
    const TimeScale scale = ChooseTimeScale(std::max(g.timeMin, g.timeMax));
    // The span and the labels in double: a span above 429 ms times 10 leaves 32 bits.
    const double span = static_cast<double>(static_cast<uint32_t>(g.timeMax - g.timeMin));
    const int base = g.y0 + g.h;
    for (int i = 0; i <= 10; ++i) {
        // Ticks sit at tenths of the width, rounded to the nearest pixel, so w 400 gives 40-pixel
        // steps. Grid lines skip both ends, where the frame lies.
        const int x = RoundDown(i * static_cast<double>(g.w) / 10 + 0.5) + g.x0;
        dc.MoveTo(x, base);
        dc.LineTo(x, base - g.tick);
        if (grid && i >= 1 && i <= 9) GridLine(dc, pens, pens.grey, x, g.y0);
        char label[64];
        // Example: on a 0 to 5000 ns axis, i 3 gives 1500 / 1000, printed as 1.500.
        std::snprintf(label, sizeof label, scale.format,
                      (i * span / 10 + g.timeMin) / scale.divisor);
        dc.WriteText(x, base + g.tick, label);
    }
    dc.WriteText(g.x0 + g.w / 2, base + g.bottomMargin / 2, std::string("time/") + scale.unit);
}

// Writes "counts" one letter per row, centred on the plot's middle height. The column sits left of
// the axis by 7/5 of the width of a five-digit label plus a tick.
void DrawCaption(PlotCanvas& dc, const Geometry& g) {
    const CanvasSize digits = dc.TextExtent("65535");
    const int x = g.x0 - (7 * digits.cx) / 5 - g.tick;
    const int pitch = (4 * digits.cy) / 5;
    const char* const letters = "counts";
    for (int k = 0; k < 6; ++k) {
        dc.WriteText(x, g.y0 + g.h / 2 + (k - 3) * pitch, std::string(1, letters[k]));
    }
}

// From a larger limit of 100000 up, nonzero labels use mantissa and exponent: 250000 prints
// 2.50e5.
std::string LinearLabel(float v, uint32_t largerLimit) {
    char label[64];
    if (largerLimit < 100000u || v == 0.0f) {
        std::snprintf(label, sizeof label, "%1.0f", v);
    } else {
        const int e = static_cast<int>(std::floor(std::log10(v)));
        std::snprintf(label, sizeof label, "%1.2lfe%1d", v / std::pow(10.0, e), e);
    }
    return label;
}

void DrawLinearCountAxis(PlotCanvas& dc, const Geometry& g, const Pens& pens, bool grid) {
    const float span = static_cast<float>(static_cast<uint32_t>(g.countMax - g.countMin));
    const uint32_t larger = std::max(g.countMin, g.countMax);
    for (int i = 0; i <= g.divisions; ++i) {
        // Divisions are spaced evenly up from the bottom: 5 divisions on h 400 are 80 pixels
        // apart.
        const int y = g.y0 + g.h - RoundDown(static_cast<double>(i) * g.h / g.divisions + 0.5);
        dc.MoveTo(g.x0, y);
        dc.LineTo(g.x0 + g.tick, y);
        if (grid && i > 0 && i < g.divisions) GridLine(dc, pens, pens.grey, g.x0 + g.w, y);
        const float v = static_cast<float>(i) * span / static_cast<float>(g.divisions) +
                        static_cast<float>(g.countMin);
        dc.WriteText(g.x0 - g.tick - g.tick / 3, y, LinearLabel(v, larger));
    }
}

// Draws one labelled major tick per decade. Each decade below the top also gets shorter minor
// ticks at 2 to 9; at 100 pixels per decade the 2 tick sits 30 pixels above its decade line.
void DrawLogCountAxis(PlotCanvas& dc, const Geometry& g, const Pens& pens, bool grid) {
    const double ppd = g.pixelsPerDecade;
    for (int j = 0; j <= g.decades; ++j) {
        const int y = g.y0 + g.h - RoundDown(j * ppd + 0.5);
        dc.MoveTo(g.x0, y);
        dc.LineTo(g.x0 + g.tick, y);
        if (grid && j > 0 && j < g.decades) GridLine(dc, pens, pens.grey, g.x0 + g.w, y);
        const int exponent = g.lowestExponent + j;
        char label[32];
        // Negative exponents carry their own sign (1e-1); the others get a plus (1e+2).
        std::snprintf(label, sizeof label, exponent < 0 ? "1e%1d" : "1e+%1d", exponent);
        dc.WriteText(g.x0 - g.tick, y, label);
        if (j == g.decades) break;
        for (int k = 2; k <= 9; ++k) {
            const int minor = g.y0 + g.h - RoundDown(std::log10(k) * ppd + j * ppd + 0.5);
            dc.MoveTo(g.x0, minor);
            dc.LineTo(g.x0 + g.tick - 3, minor);
            if (grid) GridLine(dc, pens, pens.lightGrey, g.x0 + g.w, minor);
        }
    }
}

}  // namespace

// A zero pen, from a failed creation, leaves the current pen in place.
void Use(PlotCanvas& dc, int pen) {
    if (pen != 0) dc.SelectPen(pen);
}

// The time labels use the centre-top alignment that DrawPlot sets before the call; the count
// labels switch to right-baseline.
void DrawAxes(PlotCanvas& dc, const Geometry& g, const Pens& pens, bool grid, bool printing) {
    Use(dc, pens.black);
    DrawFrame(dc, g);
    DrawTimeAxis(dc, g, pens, grid);
    if (printing) DrawCaption(dc, g);
    dc.SetTextAlign(TextAlign::RightBaseline);
    if (g.logarithmic) {
        DrawLogCountAxis(dc, g, pens, grid);
    } else {
        DrawLinearCountAxis(dc, g, pens, grid);
    }
    // Leaves the current point at the frame's bottom-right corner.
    dc.MoveTo(g.x0 + g.w, g.y0 + g.h);
}

}  // namespace plot
