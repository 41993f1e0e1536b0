/*
 * Computes the chart's label texts, the crosshair text and a curve's device polyline clipped to
 * the view, without drawing anything. The polyline walks the curve's points in order. Where a
 * segment crosses the view's left or right edge, it adds a point interpolated at that edge.
 */
#include "chart_paint_plan.h"

#include <cmath>
#include <cstdio>

namespace {

// Cuts toward zero at one decimal, so 12.38 gives 12.3.
double TruncToTenth(double v) {
    return std::trunc(v * 10.0) / 10.0;
}

std::string Format(const char* format, double a) {
    char text[64];
    std::snprintf(text, sizeof text, format, a);
    return text;
}

double Interpolate(const CCurve& c, size_t left, double x) {
    const double x0 = c.m_x[left], x1 = c.m_x[left + 1];
    const double y0 = c.m_y[left], y1 = c.m_y[left + 1];
    // A segment whose x does not increase returns the right end's y instead of dividing by zero or
    // a negative width.
    return x1 > x0 ? y0 + (y1 - y0) * (x - x0) / (x1 - x0) : y1;
}

}  // namespace

std::vector<std::string> XLabelTexts(float viewMin, float viewMax) {
    std::vector<std::string> texts;
    const double width = double{viewMax} - viewMin;
    for (int j = 0; j <= 10; ++j) {
        // For example, a view from 0 to 500 gives "0", "50", up to "500".
        texts.push_back(Format("%.0f", TruncToTenth(viewMin + j * width / 10)));
    }
    return texts;
}

std::vector<std::string> YLabelTexts(float yMin, float yMax) {
    std::vector<std::string> texts;
    const double height = double{yMax} - yMin;
    for (int l = 0; l <= 5; ++l) {
        // For example, yMin 0 and yMax 1 give "0.00", "0.20", up to "1.00".
        texts.push_back(Format("%.2f", std::round((yMin + l * height / 5) * 100.0) / 100.0));
    }
    return texts;
}

std::string CrosshairText(float x, float y) {
    char text[128];
    std::snprintf(text, sizeof text, "%.0f, %.0f", TruncToTenth(x), TruncToTenth(y));
    return text;
}

std::vector<ChartPoint> CurvePolyline(const CurveCtrlCore& chart, const CCurve& curve) {
    std::vector<ChartPoint> line;
    const double low = chart.GetViewXMin(), high = chart.GetViewXMax();
    const size_t n = curve.m_x.size();
    auto add = [&](double x, double y) {
        ChartPoint p;
        // Points that DataToDevice rejects are dropped, so the line can have fewer points than the
        // curve.
        if (chart.DataToDevice(x, y, &p)) line.push_back(p);
    };
    for (size_t i = 0; i < n; ++i) {
        const double x = curve.m_x[i];
        if (i > 0) {
            // The segment from point i-1 may cross the left edge, the right edge or both.
            const double before = curve.m_x[i - 1];
            // These tests expect x to rise from point to point. A segment that spans the whole
            // view adds the left edge point first, then the right one.
            if (before < low && x > low) add(low, Interpolate(curve, i - 1, low));
            if (before < high && x > high) add(high, Interpolate(curve, i - 1, high));
        }
        // A point lying exactly on an edge is added here as itself. The crossing tests above use
        // strict comparisons, so it is not added a second time.
        if (x >= low && x <= high) add(x, curve.m_y[i]);
    }
    return line;
}
