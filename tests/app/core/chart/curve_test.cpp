#include "curve.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

TEST(CurveTest, InsertionKeepsXOrderAndPutsANewPointBeforeEqualX) {
    CCurve c;
    struct Step {
        float x, y;
        int expectedIndex;
    } steps[] = {{5, 1, 0}, {1, 2, 0}, {9, 3, 2}, {5, 4, 1}, {5, 5, 1}, {10, 6, 5}};
    for (const auto& s : steps) EXPECT_EQ(c.InsertPoint(s.x, s.y), s.expectedIndex) << s.y;
    EXPECT_EQ(c.m_x, (std::vector<float>{1, 5, 5, 5, 9, 10}));
    EXPECT_EQ(c.m_y, (std::vector<float>{2, 5, 4, 1, 3, 6}));
    EXPECT_EQ(c.m_screenPoints.size(), c.m_x.size());
}

TEST(CurveTest, SetDataSortsByXKeepingTheOrderOfEqualX) {
    CCurve c;
    c.SetData({3, 1, 3, 2}, {30, 10, 31, 20});
    EXPECT_EQ(c.m_x, (std::vector<float>{1, 2, 3, 3}));
    EXPECT_EQ(c.m_y, (std::vector<float>{10, 20, 30, 31}));
}

TEST(CurveTest, ValuesThatAreNotNumbersSortLast) {
    CCurve c;
    const float nan = std::nanf("");
    c.SetData({3, nan, 1, 2, nan}, {30, 0, 10, 20, 1});
    EXPECT_EQ(std::vector<float>(c.m_x.begin(), c.m_x.begin() + 3), (std::vector<float>{1, 2, 3}));
    EXPECT_TRUE(std::isnan(c.m_x[3]) && std::isnan(c.m_x[4]));
    EXPECT_EQ(c.m_y[4], 1);
}

TEST(CurveTest, HitTestOfPointsAndSegments) {
    CCurve c;
    c.SetData({1, 2, 3, 4}, {0, 0, 0, 0});
    // A flat segment, a steep one, and two points only 2 pixels apart in x.
    c.m_screenPoints = {{100, 100}, {200, 100}, {300, 300}, {302, 200}};
    struct Case {
        ChartPoint click;
        int hit, index;
    } cases[] = {
        {{103, 100}, 1, 0},   // 3 px right of a point
        {{100, 103}, 1, 0},   // 3 px below it
        {{97, 100}, 1, 0},    // 3 px before the first point
        {{95, 100}, 0, -1},   // 5 px before the first point: no segment there
        {{105, 100}, 1, -1},  // 5 px from the point but on the segment
        {{105, 103}, 1, -1},  // 3 px off the segment
        {{105, 104}, 0, -1},  // 4 px off the segment, 6.4 px from the point
        {{250, 200}, 1, -1},  // middle of the steep segment
        {{250, 204}, 0, -1},
        {{301, 250}, 1, -1},  // between points 2 px apart: y strictly between theirs
        {{301, 300}, 1, 2},   // on the point itself
        {{301, 190}, 0, -1},  // above both
        {{305, 202}, 1, 3},   // after the last point, within 4 px of it
        {{307, 200}, 0, -1},  // 5 px after the last point
    };
    for (const auto& k : cases) {
        int index = 99;
        EXPECT_EQ(c.HitTest(k.click, &index), k.hit) << k.click.x << "," << k.click.y;
        EXPECT_EQ(index, k.index) << k.click.x << "," << k.click.y;
    }
}

TEST(CurveTest, PointsOutsideTheViewAreNeverHit) {
    CCurve c;
    c.SetData({1, 2, 3}, {0, 0, 0});
    c.m_screenPoints = {{-1, -1}, {10, 10}, {-1, -1}};
    int index = 99;
    EXPECT_EQ(c.HitTest({0, 0}, &index), 0);
    EXPECT_EQ(c.HitTest({12, 10}, &index), 1);
    EXPECT_EQ(index, 1);
    CCurve empty;
    EXPECT_EQ(empty.HitTest({0, 0}, &index), 0);
}

}  // namespace
