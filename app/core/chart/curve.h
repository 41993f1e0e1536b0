#pragma once
// One named curve of the chart control: (x, y) points kept in ascending x order, its
// pen, its flags and the device positions of its points as last painted.

#include <cstdint>
#include <string>
#include <vector>

// A device position; (-1, -1) marks a point that lies outside the view.
struct ChartPoint {
    int x = 0;
    int y = 0;
};
inline bool IsOutsidePoint(const ChartPoint& p) {
    return p.x == -1 && p.y == -1;
}

class CCurve {
  public:
    int m_selected = 0;
    int m_visible = 1;
    std::string m_name;
    uint32_t m_colour = 0xFF0000;  // 0x00BBGGRR
    int m_penStyle = 0;            // solid
    int m_penWidth = 1;
    std::vector<ChartPoint> m_screenPoints;  // parallel to the value arrays
    std::vector<float> m_y;
    std::vector<float> m_x;  // ascending

    int GetPointCount() const { return static_cast<int>(m_x.size()); }

    // Inserts after the last point whose x is below x (searching from the end), so a new
    // point goes before existing points of equal x; returns its index.
    int InsertPoint(float x, float y);
    // Removes the point at index; false when there is none.
    bool RemovePoint(int index);
    // Replaces the values (both arrays of equal length) and sorts them by x, keeping the
    // given order among equal x.
    void SetData(const std::vector<float>& xs, const std::vector<float>& ys);
    // Sorts the points by x again (after a mirror), keeping the order of equal x.
    void SortByX();

    // 1 when the device point p lies on the curve as last painted: *pointIndex is the
    // point hit, or -1 when p lies on a segment between two points.
    int HitTest(ChartPoint p, int* pointIndex) const;
};
