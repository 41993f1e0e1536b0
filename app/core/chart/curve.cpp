/*
 * Keeps a curve's points as parallel x and y vectors sorted by x, plus a vector of device
 * positions that starts at {-1, -1} for each point. InsertPoint and SetData keep the x order, and
 * RemovePoint erases the same index from all three vectors. HitTest works only on the device
 * positions: it finds the visible neighbours of a click, then tests those two points and the
 * segment between them.
 */
#include "curve.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace {

constexpr int kPointRadius = 4;    // a click this close to a point hits it
constexpr int kSegmentMargin = 3;  // and this close (vertically) to a segment

bool NearPoint(ChartPoint click, ChartPoint p) {
    if (IsOutsidePoint(p)) return false;
    const long dx = click.x - p.x;
    const long dy = click.y - p.y;
    // The hit area is a circle. A click 3 px right and 2 px down gives 9 + 4 = 13, which is at
    // most 16, so it is a hit.
    return dx * dx + dy * dy <= long{kPointRadius} * kPointRadius;
}

bool OnSegment(ChartPoint click, ChartPoint left, ChartPoint right) {
    if (IsOutsidePoint(left) || IsOutsidePoint(right)) return false;
    const int span = right.x - left.x;
    // For a wide segment, the click is compared with the line's y at the click's x. For example,
    // left (0,10), right (10,20) and a click at x 5 give lineY 15, which hits for y from 12 to 18.
    if (span > kSegmentMargin) {
        const double lineY =
            left.y + static_cast<double>(right.y - left.y) * (click.x - left.x) / span;
        return click.y - lineY <= kSegmentMargin && lineY - click.y <= kSegmentMargin;
    }
    // For a near-vertical segment, the click must lie strictly between the y values of its two
    // ends.
    return (click.y > left.y && click.y < right.y) || (click.y > right.y && click.y < left.y);
}

}  // namespace

int CCurve::InsertPoint(float x, float y) {
    size_t at = m_x.size();
    while (at > 0 && !(m_x[at - 1] < x)) --at;
    const auto offset = static_cast<std::ptrdiff_t>(at);
    m_x.insert(m_x.begin() + offset, x);
    m_y.insert(m_y.begin() + offset, y);
    // The new point has no device position yet.
    m_screenPoints.insert(m_screenPoints.begin() + offset, ChartPoint{-1, -1});
    return static_cast<int>(at);
}

bool CCurve::RemovePoint(int index) {
    if (index < 0 || index >= GetPointCount()) return false;
    m_x.erase(m_x.begin() + index);
    m_y.erase(m_y.begin() + index);
    // m_screenPoints is erased only when it actually holds that index.
    if (index < static_cast<int>(m_screenPoints.size())) {
        m_screenPoints.erase(m_screenPoints.begin() + index);
    }
    return true;
}

void CCurve::SetData(const std::vector<float>& xs, const std::vector<float>& ys) {
    m_x = xs;
    m_y = ys;
    // SortByX also resets every device position to {-1, -1}.
    SortByX();
}

void CCurve::SortByX() {
    std::vector<size_t> order(m_x.size());
    std::iota(order.begin(), order.end(), size_t{0});
    // A value that is not a number sorts after all others, so the order stays strict.
    std::stable_sort(order.begin(), order.end(), [this](size_t a, size_t b) {
        // Points whose x is NaN go last and keep their relative order, because stable_sort
        // preserves ties.
        if (std::isnan(m_x[a])) return false;
        return std::isnan(m_x[b]) || m_x[a] < m_x[b];
    });
    std::vector<float> xs(order.size());
    std::vector<float> ys(order.size());
    for (size_t i = 0; i < order.size(); ++i) {
        xs[i] = m_x[order[i]];
        ys[i] = m_y[order[i]];
    }
    m_x.swap(xs);
    m_y.swap(ys);
    m_screenPoints.assign(m_x.size(), ChartPoint{-1, -1});
}

int CCurve::HitTest(ChartPoint p, int* pointIndex) const {
    *pointIndex = -1;
    // The neighbours of the click among the points inside the view: the first point right
    // of it and the last one before that.
    const int count = static_cast<int>(m_screenPoints.size());
    int left = -1;
    int right = -1;
    for (int i = 0; i < count; ++i) {
        // Points marked as outside the view are skipped, so left and right are neighbours among
        // the visible points only.
        if (IsOutsidePoint(m_screenPoints[i])) continue;
        if (m_screenPoints[i].x > p.x) {
            right = i;
            break;
        }
        left = i;
    }
    auto hitPoint = [&](int i) {
        if (i < 0 || !NearPoint(p, m_screenPoints[i])) return false;
        *pointIndex = i;
        return true;
    };
    // The right neighbour is tried first, so when both points are within reach the right one is
    // reported. A segment hit or a miss leaves pointIndex at -1.
    if (hitPoint(right) || hitPoint(left)) return 1;
    // A click beyond either end of the visible points has no segment to hit.
    if (left < 0 || right < 0) return 0;
    return OnSegment(p, m_screenPoints[left], m_screenPoints[right]) ? 1 : 0;
}
