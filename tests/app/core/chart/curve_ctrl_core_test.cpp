/*
 * Checks CurveCtrlCore's curve list, its y-range widening, the zoom, shift and page view, and the
 * mapping between data and screen points. Plain tests build a bare RecordingChart; fixture tests
 * start from curves "a" and "b" laid out with x mapped unchanged and y flipped over 505 pixels.
 * The expectations trace how each operation changes the stored ranges, the view and the zoom step,
 * and how adding, removing or recomputing resets them.
 */
#include "curve_ctrl_core.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "chart_fixture.h"

namespace {

// Min ranges start at this value and max ranges at its negative, so an empty range shows as min =
// kSentinel and max = -kSentinel.
constexpr float kSentinel = CurveCtrlCore::kRangeSentinel;

// AddCurve returns the new index, or -1 for a duplicate or empty name. AddData returns 0 on
// unequal lengths or an existing name, and otherwise creates a colour-0 curve sorted by x with y
// kept paired. AddPoint returns 1 only for an existing curve.
TEST(CurveCtrlCoreTest, CurvesAreNamedUniquelyAndDataNeedsEqualLengths) {
    RecordingChart chart;
    EXPECT_EQ(chart.AddCurve("one", 0xFF, 0, 1), 0);
    EXPECT_EQ(chart.AddCurve("two", 0xFF, 0, 1), 1);
    EXPECT_EQ(chart.AddCurve("one", 0xFF, 0, 1), -1);
    EXPECT_EQ(chart.AddCurve("", 0xFF, 0, 1), -1);
    EXPECT_EQ(chart.AddData("three", {1, 2, 3}, {1, 2}), 0);
    EXPECT_EQ(chart.AddData("two", {1}, {1}), 0);
    EXPECT_EQ(chart.GetCurveCount(), 2);
    EXPECT_EQ(chart.AddData("three", {3, 1, 2}, {30, 10, 20}), 1);
    const CCurve* three = chart.GetCurve("three");
    ASSERT_NE(three, nullptr);
    EXPECT_EQ(three->m_x, (std::vector<float>{1, 2, 3}));
    EXPECT_EQ(three->m_y, (std::vector<float>{10, 20, 30}));
    EXPECT_EQ(three->m_colour, 0u);
    EXPECT_EQ(chart.GetIndex(three), 2);
    EXPECT_EQ(chart.GetIndex(nullptr), -1);
    EXPECT_EQ(chart.GetCurve(3), nullptr);
    EXPECT_EQ(chart.AddPoint("", 1, 1), 0);
    EXPECT_EQ(chart.AddPoint("four", 1, 1), 0);
    EXPECT_EQ(chart.AddPoint("one", 1, 1), 1);
}

TEST(CurveCtrlCoreTest, ExtendYRangeWidensByTheDecadeBelowTheLeadingDigit) {
    struct Case {
        float value;
        bool upper;
        float expected;
    } cases[] = {
        {345, true, 355},    {345, false, 335}, {-345, true, -335},     {5, true, 5},
        {9.6f, true, 10.6f}, {0, false, 0},     {1e10f, true, 1.1e10f}, {-3e12f, false, -3.1e12f},
    };
    for (const auto& k : cases) {
        RecordingChart chart;
        chart.ExtendYRange(k.value, k.upper);
        const float got = k.upper ? chart.GetYMax() : chart.GetYMin();
        EXPECT_FLOAT_EQ(got, k.expected) << k.value;
        EXPECT_EQ(k.upper ? chart.GetYMin() : chart.GetYMax(), k.upper ? kSentinel : -kSentinel);
    }
    // A widened value replaces the max only when above it: 500 gives 510, then 345 widens to 355
    // and is dropped. NaN and infinity leave the max alone.
    RecordingChart chart;
    chart.ExtendYRange(500, true);
    chart.ExtendYRange(345, true);  // 355 is not above 510
    EXPECT_EQ(chart.GetYMax(), 510);
    chart.ExtendYRange(std::numeric_limits<float>::quiet_NaN(), true);
    chart.ExtendYRange(std::numeric_limits<float>::infinity(), true);
    EXPECT_EQ(chart.GetYMax(), 510);
}

// With no points anywhere, view operations change nothing and Zoom returns 0 for "no change".
TEST(CurveCtrlCoreTest, ViewOperationsWithoutCurvesChangeNothing) {
    RecordingChart chart;
    chart.Shift(true);
    chart.Page(false);
    EXPECT_EQ(chart.Zoom(true), 0);
    chart.ReCalcRanges();
    EXPECT_EQ(chart.GetXMin(), kSentinel);
    EXPECT_EQ(chart.GetXMax(), -kSentinel);
    EXPECT_EQ(chart.GetViewXMin(), 0);
    EXPECT_EQ(chart.GetViewXMax(), 0);
    EXPECT_EQ(chart.GetZoomStep(), 0);
    // A curve without points gives nothing to range over either.
    chart.AddCurve("empty", 0, 0, 1);
    EXPECT_EQ(chart.Zoom(true), 0);
    chart.ReCalcRanges();
    EXPECT_EQ(chart.GetYMax(), -kSentinel);
}

// Each step in trims a quarter of the full 0..1000 width from the right (750, 500, 250), with the
// minimum fixed at 0. Steps are capped at 3 each way, and Zoom returns 0 at the cap. Step -3 gives
// 1000 + 3 * 250 = 1750.
TEST_F(ChartFixture, ZoomStepsWithinThreeEachWay) {
    EXPECT_EQ(chart.Zoom(true), 1);
    EXPECT_FLOAT_EQ(chart.GetViewXMax(), 750);
    EXPECT_EQ(chart.Zoom(true), 1);
    EXPECT_EQ(chart.Zoom(true), 1);
    EXPECT_FLOAT_EQ(chart.GetViewXMax(), 250);
    EXPECT_EQ(chart.Zoom(true), 0);
    EXPECT_EQ(chart.GetZoomStep(), 3);
    EXPECT_EQ(chart.GetViewXMin(), 0);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(chart.Zoom(false), 1);
    EXPECT_EQ(chart.Zoom(false), 0);
    EXPECT_FLOAT_EQ(chart.GetViewXMax(), 1750);
    chart.AddCurve("c", 0, 0, 1);  // a new curve resets the step
    EXPECT_EQ(chart.GetZoomStep(), 0);
}

// Shift moves by a tenth of the view width (50 for 500) and Page by the whole width. Each moves
// only while the data's far end lies beyond the view edge in that direction. ReCalcRanges restores
// the full view and step 0.
TEST_F(ChartFixture, ShiftAndPageMoveTheViewUntilTheDataEnds) {
    chart.Zoom(true);
    chart.Zoom(true);  // view 0..500
    chart.Shift(true);
    EXPECT_FLOAT_EQ(chart.GetViewXMin(), 50);
    EXPECT_FLOAT_EQ(chart.GetViewXMax(), 550);
    chart.Page(true);  // 550..1050
    chart.Page(true);  // 1000 is not beyond 550 + 500: stays
    EXPECT_FLOAT_EQ(chart.GetViewXMin(), 550);
    chart.Page(false);
    chart.Page(false);  // 0 is below 550 - 500 = 50: moves to -450..50
    EXPECT_FLOAT_EQ(chart.GetViewXMin(), -450);
    chart.Shift(false);  // 0 is not below 50 - 50
    EXPECT_FLOAT_EQ(chart.GetViewXMin(), -450);
    chart.ReCalcRanges();
    EXPECT_EQ(chart.GetViewXMin(), 0);
    EXPECT_EQ(chart.GetViewXMax(), 1000);
    EXPECT_EQ(chart.GetZoomStep(), 0);
}

// x maps straight across, y to 505 - y, with halves rounding up (100.5 becomes 101). Points left,
// right or below the view give (-1, -1), but nothing checks the top, so y = 600 lands at -95. The
// inverse turns pixel y 105 into 505 - 105 = 400.
TEST_F(ChartFixture, MappingBothWaysAndOutsideTheView) {
    struct Case {
        float x, y;
        int px, py;
    } cases[] = {
        {0, 0, 0, 505},          {1000, 505, 1000, 0}, {100.4f, 100, 100, 405},
        {100.5f, 100, 101, 405}, {-0.1f, 10, -1, -1},  {1000.1f, 10, -1, -1},
        {10, -0.1f, -1, -1},     {10, 600, 10, -95},  // above the top is not tested
    };
    for (const auto& k : cases) {
        const ChartPoint p = chart.DataToScreen(k.x, k.y);
        EXPECT_EQ(p.x, k.px) << k.x << "," << k.y;
        EXPECT_EQ(p.y, k.py) << k.x << "," << k.y;
    }
    float x = 0, y = 0;
    ASSERT_TRUE(chart.ScreenToData({250, 105}, &x, &y));
    EXPECT_FLOAT_EQ(x, 250);
    EXPECT_FLOAT_EQ(y, 400);
    EXPECT_FALSE(chart.ScreenToData({1001, 105}, &x, &y));
    EXPECT_FALSE(chart.ScreenToData({10, 506}, &x, &y));

    // Sentinel ranges have min above max, so mapping fails both ways on a chart without data.
    RecordingChart empty;
    empty.Layout(ChartRect{0, 0, 100, 100});
    EXPECT_EQ(empty.DataToScreen(0, 0).x, -1);  // sentinel ranges are empty
    EXPECT_FALSE(empty.ScreenToData({10, 10}, &x, &y));
}

// MirrorX takes x to 2X - x and re-sorts with y following. {50,150,250,350} around 200 gives
// {350,250,150,50}, and sorting puts the 300 second. MirrorY around 0 negates y, and the min
// widens from -300 to -310.
TEST_F(ChartFixture, CurveOperationsMoveAndMirror) {
    chart.MoveCurveX(&A(), 50, true);
    EXPECT_EQ(A().m_x, (std::vector<float>{150, 250, 350, 450}));
    chart.MoveCurveX(&A(), 100, false);
    EXPECT_EQ(A().m_x.front(), 50);
    chart.MirrorX(&A(), 200);  // 2X - x, sorted again
    EXPECT_EQ(A().m_x, (std::vector<float>{50, 150, 250, 350}));
    EXPECT_EQ(A().m_y, (std::vector<float>{100, 300, 100, 100}));
    chart.MirrorY(&A(), 0);
    EXPECT_EQ(A().m_y.front(), -100);
    EXPECT_FLOAT_EQ(chart.GetYMin(), -310);  // ranges recomputed: -300 - 10
    chart.MoveCurveX(nullptr, 1, true);      // not a curve of the chart: nothing
}

// An unknown index removes nothing and returns 0. RemoveAll returns the ranges to their sentinels,
// so the next curve sets x exactly from its own points, 10..20.
TEST_F(ChartFixture, RemovingTheLastCurveStartsTheRangesAfresh) {
    EXPECT_EQ(chart.RemoveCurve(5), 0);
    EXPECT_EQ(chart.RemoveCurve("b"), 1);
    EXPECT_EQ(chart.GetCurveCount(), 1);
    chart.RemoveAll();
    EXPECT_EQ(chart.GetCurveCount(), 0);
    EXPECT_EQ(chart.GetXMin(), kSentinel);
    ASSERT_EQ(chart.AddData("c", {10, 20}, {1, 2}), 1);
    EXPECT_EQ(chart.GetXMin(), 10);
    EXPECT_EQ(chart.GetXMax(), 20);
}

}  // namespace
