/*
 * Keeps the owned curves, the data ranges and the visible x range, and maps between data values
 * and device positions in the plot rectangle. The ranges start at ±kRangeSentinel, so the first
 * value replaces them; adding data only widens them, while ReCalcRanges rebuilds them from every
 * point. Adding data, ReCalcRanges, ExtendRanges and InsertPoint set the view back to the full x
 * range, which Shift, Page and Zoom then move or narrow. The cached device positions of the points
 * are recomputed only by Layout. Operations that change what is shown end with the RequestRepaint
 * hook.
 */
#include "curve_ctrl_core.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

namespace {

bool Contains(const ChartRect& r, ChartPoint p) {
    return p.x >= r.left && p.x <= r.right && p.y >= r.top && p.y <= r.bottom;
}

// A device coordinate from a value that may lie far outside the window.
int ToDevice(double v) {
    // Clamps to ±2^28 so that the int cast cannot overflow when a narrow view puts a value far
    // outside the plot; for example, 1e12 becomes 268435456.
    constexpr double kLimit = 1 << 28;
    return static_cast<int>(std::max(-kLimit, std::min(kLimit, v)));
}

}  // namespace

int CurveCtrlCore::AddCurve(const std::string& name, uint32_t colour, int penStyle, int penWidth) {
    // Refuses an empty name or one already in use with -1, so that GetCurve(name) finds one curve
    // per name.
    if (name.empty() || GetCurve(name)) return -1;
    auto curve = std::make_unique<CCurve>();
    curve->m_name = name;
    curve->m_colour = colour;
    curve->m_penStyle = penStyle;
    curve->m_penWidth = penWidth;
    m_curves.push_back(std::move(curve));
    m_zoomStep = 0;
    return GetCurveCount() - 1;
}

int CurveCtrlCore::AddData(const std::string& name, const std::vector<float>& xs,
                           const std::vector<float>& ys) {
    // Unequal lengths are refused before any curve is created, so no empty curve is left behind.
    if (xs.size() != ys.size()) return 0;
    // Gets the default pen: colour 0 (black in 0x00BBGGRR), style 0, width 1.
    const int index = AddCurve(name, 0, 0, 1);
    if (index < 0) return 0;
    CCurve& curve = *m_curves[static_cast<size_t>(index)];
    curve.SetData(xs, ys);
    ExtendRanges(curve);
    RequestRepaint();
    return 1;
}

int CurveCtrlCore::AddPoint(const std::string& name, float x, float y) {
    return AddPoint(GetCurve(name), x, y);
}

int CurveCtrlCore::AddPoint(CCurve* curve, float x, float y) {
    // Rejects a null pointer from an unknown name, and any pointer that is not one of this
    // control's curves.
    if (GetIndex(curve) < 0) return 0;
    InsertPoint(curve, x, y);
    RequestRepaint();
    return 1;
}

int CurveCtrlCore::InsertPoint(CCurve* curve, float x, float y) {
    const int at = curve->InsertPoint(x, y);
    // A point inserted at or before the dragged index shifts it up by one; with a drag on point 3
    // and an insert at 2, the dragged point becomes 4.
    if (curve == m_dragCurve && at <= m_dragPoint) ++m_dragPoint;
    m_xMin = std::min(m_xMin, x);
    m_xMax = std::max(m_xMax, x);
    // Both ends are offered the value, so ExtendYRange applies its margin on whichever side it
    // widens.
    ExtendYRange(y, false);
    ExtendYRange(y, true);
    // Setting the view to the full x range discards any shift or zoom.
    m_viewXMin = m_xMin;
    m_viewXMax = m_xMax;
    return at;
}

void CurveCtrlCore::ExtendRanges(const CCurve& curve) {
    // An empty curve is skipped, since minmax_element would return end iterators with nothing to
    // dereference.
    if (curve.m_x.empty()) return;
    const auto [xLow, xHigh] = std::minmax_element(curve.m_x.begin(), curve.m_x.end());
    const auto [yLow, yHigh] = std::minmax_element(curve.m_y.begin(), curve.m_y.end());
    m_xMin = std::min(m_xMin, *xLow);
    m_xMax = std::max(m_xMax, *xHigh);
    ExtendYRange(*yLow, false);
    ExtendYRange(*yHigh, true);
    m_viewXMin = m_xMin;
    m_viewXMax = m_xMax;
}

int CurveCtrlCore::RemoveCurve(int index) {
    if (index < 0 || index >= GetCurveCount()) return 0;
    // Ends a drag on this curve before erase frees it, so m_dragCurve never points at a freed
    // curve.
    ForgetCurve(m_curves[static_cast<size_t>(index)].get());
    m_curves.erase(m_curves.begin() + index);
    // Code that notifies the parent compares this counter before and after the call to tell
    // whether curves vanished meanwhile.
    ++m_removals;
    if (GetSelectedCount() == 0) m_editMode = 0;
    // The ranges reset only when no curves are left; otherwise they still cover the removed curve
    // until ReCalcRanges.
    if (m_curves.empty()) {
        // Nothing left to range over: the next data starts the ranges afresh.
        m_xMax = m_yMax = -kRangeSentinel;
        m_xMin = m_yMin = kRangeSentinel;
    }
    RequestRepaint();
    return 1;
}

int CurveCtrlCore::RemoveCurve(const std::string& name) {
    // An unknown name gives null, then index -1, so this returns 0.
    return RemoveCurve(GetIndex(GetCurve(name)));
}

// Removing from the end means no erase shifts the curves still waiting to be removed.
void CurveCtrlCore::RemoveAll() {
    while (!m_curves.empty()) RemoveCurve(GetCurveCount() - 1);
}

CCurve* CurveCtrlCore::GetCurve(int index) const {
    if (index < 0 || index >= GetCurveCount()) return nullptr;
    return m_curves[static_cast<size_t>(index)].get();
}

CCurve* CurveCtrlCore::GetCurve(const std::string& name) const {
    for (const auto& c : m_curves) {
        if (c->m_name == name) return c.get();
    }
    return nullptr;
}

int CurveCtrlCore::GetIndex(const CCurve* curve) const {
    for (size_t i = 0; i < m_curves.size(); ++i) {
        if (m_curves[i].get() == curve) return static_cast<int>(i);
    }
    return -1;
}

int CurveCtrlCore::GetSelectedCount() const {
    return static_cast<int>(std::count_if(m_curves.begin(), m_curves.end(),
                                          [](const auto& c) { return c->m_selected != 0; }));
}

int CurveCtrlCore::SetEditMode(int on) {
    const int selected = GetSelectedCount();
    m_editMode = selected > 0 ? on : 0;
    return selected;
}

bool CurveCtrlCore::HasPoints() const {
    return std::any_of(m_curves.begin(), m_curves.end(),
                       [](const auto& c) { return !c->m_x.empty(); });
}

// Example: for 345, "%.0f" of the absolute value gives 3 digits, so power is 100 and the margin is
// 10; the upper end becomes 355 and the lower end -355 for -345. For 7 the margin is floor(0.1) =
// 0. NaN and infinities are ignored. The range only ever widens.
void CurveCtrlCore::ExtendYRange(float value, bool upper) {
    if (!std::isfinite(value)) return;
    // The decade below the value's leading digit, counted in double precision.
    char digits[64];
    const int count = std::snprintf(digits, sizeof digits, "%.0f", std::fabs(double{value}));
    const double power = std::trunc(std::pow(10.0, std::max(count, 1) - 1));
    const double margin = std::floor(power / 10.0);
    if (upper) {
        const double top = double{value} + margin;
        if (top > m_yMax) m_yMax = static_cast<float>(top);
    } else {
        const double bottom = double{value} - margin;
        if (bottom < m_yMin) m_yMin = static_cast<float>(bottom);
    }
}

void CurveCtrlCore::ReCalcRanges() {
    // Without points the ranges are left as they are.
    if (!HasPoints()) return;
    float xLow = kRangeSentinel, xHigh = -kRangeSentinel;
    float yLow = kRangeSentinel, yHigh = -kRangeSentinel;
    for (const auto& c : m_curves) {
        // Reads m_y with the index of m_x, so both arrays must have the same length.
        for (size_t i = 0; i < c->m_x.size(); ++i) {
            xLow = std::min(xLow, c->m_x[i]);
            xHigh = std::max(xHigh, c->m_x[i]);
            yLow = std::min(yLow, c->m_y[i]);
            yHigh = std::max(yHigh, c->m_y[i]);
        }
    }
    m_xMin = m_viewXMin = xLow;
    m_xMax = m_viewXMax = xHigh;
    // The y range goes back to the sentinels before it is extended, so it can shrink as well as
    // grow.
    m_yMax = -kRangeSentinel;
    m_yMin = kRangeSentinel;
    ExtendYRange(yLow, false);
    ExtendYRange(yHigh, true);
    // The zoom step returns to 0 to match the full view set above.
    m_zoomStep = 0;
    RequestRepaint();
}

void CurveCtrlCore::ViewMove(bool right, float distance) {
    if (!HasPoints()) return;
    if (right) {
        // Moves right only while the new view start stays left of m_xMax. With data over 0..100
        // and a view of 0..100, Page (distance 100) fails 100 > 100 and does not move, while Shift
        // (distance 10) gives a view of 10..110. Moving left is the mirror of this.
        if (m_xMax > m_viewXMin + distance) {
            m_viewXMin += distance;
            m_viewXMax += distance;
        }
    } else if (m_xMin < m_viewXMax - distance) {
        m_viewXMin -= distance;
        m_viewXMax -= distance;
    }
    RequestRepaint();
}

void CurveCtrlCore::Shift(bool right) {
    ViewMove(right, (m_viewXMax - m_viewXMin) / 10);
}

void CurveCtrlCore::Page(bool right) {
    ViewMove(right, m_viewXMax - m_viewXMin);
}

int CurveCtrlCore::Zoom(bool in) {
    if (!HasPoints()) return 0;
    const int step = m_zoomStep + (in ? 1 : -1);
    // Steps are limited to -3..3; at the limit nothing changes and 0 is returned.
    if (step < -3 || step > 3) return 0;
    m_zoomStep = step;
    // Only the right edge moves. With data over 0..100, step 1 gives a view maximum of 75, step 2
    // gives 50, and step -1 gives 125.
    m_viewXMax = m_xMax - (m_xMax - m_xMin) * 0.25f * static_cast<float>(step);
    RequestRepaint();
    return 1;
}

void CurveCtrlCore::MoveCurveX(CCurve* curve, float dx, bool right) {
    if (GetIndex(curve) < 0) return;
    // Every x moves by the same amount, so the order is kept and no re-sort is needed.
    for (float& x : curve->m_x) x = right ? x + dx : x - dx;
    ReCalcRanges();
}

void CurveCtrlCore::MirrorX(CCurve* curve, float x) {
    if (GetIndex(curve) < 0) return;
    if (curve == m_dragCurve) EndDrag();  // the points are about to change order
    // Reflects each x about x; about 5, a value of 3 becomes 7. This reverses the order, which
    // SortByX restores.
    for (float& v : curve->m_x) v = 2 * x - v;
    curve->SortByX();
    ReCalcRanges();
}

void CurveCtrlCore::MirrorY(CCurve* curve, float y) {
    if (GetIndex(curve) < 0) return;
    // Only y changes, so the x order stands and no sort is needed.
    for (float& v : curve->m_y) v = 2 * y - v;
    ReCalcRanges();
}

ChartPoint CurveCtrlCore::DataToScreen(float x, float y) const {
    const ChartPoint outside{-1, -1};
    // Only the view's x bounds and the lower y bound are tested here.
    if (x < m_viewXMin || x > m_viewXMax || y < m_yMin) return outside;
    ChartPoint p;
    return DataToDevice(x, y, &p) ? p : outside;
}

bool CurveCtrlCore::DataToDevice(double x, double y, ChartPoint* p) const {
    // The negated comparisons also catch NaN and the initial sentinel state, where max lies below
    // min.
    if (!(m_viewXMax > m_viewXMin) || !(m_yMax > m_yMin)) return false;
    const double width = m_plot.right - m_plot.left;
    const double height = m_plot.bottom - m_plot.top;
    // Device y grows downward, so y is taken from the bottom. With plot left 80, width 600 and a
    // view of 0..100, x = 25 gives fx = 0.25, then 150.5 truncates to 150, placing the point at
    // 230.
    const double fx = (x - m_viewXMin) / (double{m_viewXMax} - m_viewXMin);
    const double fy = (y - m_yMin) / (double{m_yMax} - m_yMin);
    *p = ChartPoint{m_plot.left + ToDevice(width * fx + 0.5),
                    m_plot.bottom - ToDevice(height * fy + 0.5)};
    return true;
}

bool CurveCtrlCore::ScreenToData(ChartPoint p, float* x, float* y) const {
    // Plot rectangle top 50, height 400, y range 0..200: p.y 150 gives 100/400·200 = 50 below
    // yMax, so y = 150.
    if (m_curves.empty() || !Contains(m_plot, p)) return false;
    const double width = m_plot.right - m_plot.left;
    const double height = m_plot.bottom - m_plot.top;
    if (width <= 0 || height <= 0) return false;
    *x = static_cast<float>(m_viewXMin +
                            (p.x - m_plot.left) / width * (double{m_viewXMax} - m_viewXMin));
    *y = static_cast<float>(m_yMax - (p.y - m_plot.top) / height * (double{m_yMax} - m_yMin));
    return true;
}

void CurveCtrlCore::Layout(const ChartRect& client) {
    // With the default margins (80, 50, 70, 40), the plot is the client area inset by those
    // amounts.
    m_plot = ChartRect{client.left + m_margin.left, client.top + m_margin.top,
                       client.right - m_margin.right, client.bottom - m_margin.bottom};
    UpdateScreenPoints();
}

void CurveCtrlCore::UpdateScreenPoints() {
    for (auto& c : m_curves) {
        // Resizing keeps the screen points parallel to the values, even after points were added or
        // removed.
        c->m_screenPoints.resize(c->m_x.size());
        for (size_t i = 0; i < c->m_x.size(); ++i) {
            c->m_screenPoints[i] = DataToScreen(c->m_x[i], c->m_y[i]);
        }
    }
}

bool CurveCtrlCore::MouseInPlot() const {
    // OnMouseLeft clears m_mouseInside, so the last position is not used once the mouse is gone.
    return m_mouseInside && Contains(m_plot, m_mouse);
}
