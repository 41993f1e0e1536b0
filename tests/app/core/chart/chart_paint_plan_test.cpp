#include "chart_paint_plan.h"

#include <gtest/gtest.h>

#include "chart_fixture.h"

namespace {

TEST(ChartPaintPlanTest, LabelTexts) {
    EXPECT_EQ(XLabelTexts(0, 1000),
              (std::vector<std::string>{"0", "100", "200", "300", "400", "500", "600", "700", "800",
                                        "900", "1000"}));
    // Truncated to a tenth, then printed without decimals: 0.96 -> 0.9 -> "1".
    EXPECT_EQ(XLabelTexts(0, 9.6f)[1], "1");
    EXPECT_EQ(XLabelTexts(-10, 0)[1], "-9");
    EXPECT_EQ(YLabelTexts(0, 505),
              (std::vector<std::string>{"0.00", "101.00", "202.00", "303.00", "404.00", "505.00"}));
    EXPECT_EQ(CrosshairText(12.96f, -3.99f), "13, -4");
    EXPECT_EQ(CrosshairText(12.44f, 0.04f), "12, 0");
}

TEST_F(ChartFixture, PolylineIsCutAtTheEdgesOfTheView) {
    chart.Zoom(true);
    chart.Zoom(true);
    chart.Shift(true);  // view 50..550
    Layout();
    // x: 50 -> 0 px, 550 -> 1000 px (2 px per unit).
    const auto a = CurvePolyline(chart, A());
    ASSERT_EQ(a.size(), 4u);  // all four points lie inside
    EXPECT_EQ(a[0].x, 100);
    EXPECT_EQ(a[3].x, 700);
    const auto b = CurvePolyline(chart, *chart.GetCurve("b"));
    ASSERT_EQ(b.size(), 2u);  // one segment across the whole view
    EXPECT_EQ(b[0].x, 0);
    EXPECT_EQ(b[1].x, 1000);
    EXPECT_EQ(b[0].y, 505 - static_cast<int>(495 * 0.05 + 0.5));
    EXPECT_EQ(b[1].y, 505 - static_cast<int>(495 * 0.55 + 0.5));
}

}  // namespace
