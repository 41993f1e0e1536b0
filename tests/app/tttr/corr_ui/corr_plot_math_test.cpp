/*
 * Checks the geometry and spin-box arithmetic of the correlation plot. Covered are the plot
 * rectangle derived from the label text size, the mapping of log-scale lag and linear G to pixels
 * with clamping of bad values, and the G-axis divisions and label formats. Also covered are the
 * first plotted lag, the limit spin steps with their beep flag, and the fallback for stored axis
 * limits. Every mapping check uses the one 600 x 400 rectangle below.
 */
#include "corr_plot_math.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace ts770 {
namespace {

const PlotRect kRect{48, 18, 648, 418};  // 600 x 400 pixels

TEST(CorrPlotMath, MarginsFromTheTextExtent) {
    // A label extent of 40 x 16 gives margins of 48 on the left and 18 at the top, and margins of
    // 22 on the right and 24 at the bottom.
    const PlotRect r = CorrPlotRect(700, 450, 40, 16);
    EXPECT_EQ(r.left, 48);
    EXPECT_EQ(r.right, 700 - 22);
    EXPECT_EQ(r.top, 18);
    EXPECT_EQ(r.bottom, 450 - 24);
}

TEST(CorrPlotMath, LagAndGMapToPixels) {
    // Six decades over 600 pixels: 100 per decade.
    EXPECT_EQ(CorrLagToX(1e-7, -7, -1, kRect), 48);
    EXPECT_EQ(CorrLagToX(1e-1, -7, -1, kRect), 648);
    // log10(sqrt(10) x 1e-5) = -4.5 lies 2.5 decades above -7, which is 250 pixels right of the
    // left edge.
    EXPECT_EQ(CorrLagToX(std::sqrt(10.0) * 1e-5, -7, -1, kRect), 48 + 250);
    EXPECT_EQ(CorrGToY(-1.0, -1.0f, 5.0f, kRect), 418);
    EXPECT_EQ(CorrGToY(5.0, -1.0f, 5.0f, kRect), 18);
    // 0.5 lies a quarter of the way from -1 to 5, which is 100 of the 400 pixels up from the
    // bottom.
    EXPECT_EQ(CorrGToY(0.5, -1.0f, 5.0f, kRect), 418 - 100);
}

TEST(CorrPlotMath, NaNInfiniteAndHugeValuesAreClamped) {
    const double bad[] = {
        std::nan(""), INFINITY, -INFINITY, 1e300,
        -1e300,       0.0,      -1.0,      std::numeric_limits<double>::denorm_min()};
    // Every bad input stays within four plot widths (2400) or four plot heights (1600) of the
    // rectangle. This includes lags whose logarithm is undefined or hugely negative.
    for (double v : bad) {
        const int x = CorrLagToX(v, -7, -1, kRect);
        const int y = CorrGToY(v, -1.0f, 5.0f, kRect);
        EXPECT_GE(x, 48 - 2400) << v;
        EXPECT_LE(x, 648 + 2400) << v;
        EXPECT_GE(y, 18 - 1600) << v;
        EXPECT_LE(y, 418 + 1600) << v;
    }
    // A degenerate axis does not divide by zero.
    const int y = CorrGToY(1.0, 2.0f, 2.0f, kRect);
    EXPECT_LE(std::abs(y), 418 + 1600);
}

TEST(CorrPlotMath, GAxisDivisionsAndLabels) {
    // The counts chosen for given ranges: 6, 3 and 11 whole units keep one division per unit,
    // while 12, 2 and 4.5 all give 6.
    EXPECT_EQ(CorrGAxisDivisions(-1.0f, 5.0f), 6);
    EXPECT_EQ(CorrGAxisDivisions(0.0f, 3.0f), 3);
    EXPECT_EQ(CorrGAxisDivisions(-1.0f, 10.0f), 11);
    EXPECT_EQ(CorrGAxisDivisions(0.0f, 12.0f), 6);
    EXPECT_EQ(CorrGAxisDivisions(0.0f, 2.0f), 6);
    EXPECT_EQ(CorrGAxisDivisions(0.1f, 4.1f), 4);  // 4 within float error
    EXPECT_EQ(CorrGAxisDivisions(0.0f, 4.5f), 6);
    // A range below 1 gets two decimals, and a range of 1 gets one.
    EXPECT_STREQ(CorrGAxisLabelFormat(0.0f, 0.9f), "%3.2f");
    EXPECT_STREQ(CorrGAxisLabelFormat(0.0f, 1.0f), "%3.1f");
}

TEST(CorrPlotMath, CurvesStartAtTheFirstLagOf150ns) {
    const double tau[] = {200e-9, 25e-9, 149e-9, 150e-9, 1e-6};
    // Index 0 is never taken, even at 200 ns. The search covers indices 1 up to the given last
    // index and returns one past it when no lag there reaches 150 ns.
    EXPECT_EQ(CorrFirstPlottedLag(tau, 3), 3);
    EXPECT_EQ(CorrFirstPlottedLag(tau, 2), 3);  // none: past the last usable lag
}

TEST(CorrPlotMath, GAxisSpins) {
    bool beep = false;
    // Each call writes the beep flag: it is set when the step is refused and cleared otherwise.
    EXPECT_FLOAT_EQ(CorrGMinSpin(0.3f, 5.0f, 1, &beep), 0.4f);
    EXPECT_FALSE(beep);
    EXPECT_FLOAT_EQ(CorrGMinSpin(0.37f, 5.0f, 1, &beep), 0.4f);  // snapped to 0.3 first
    EXPECT_EQ(CorrGMinSpin(0.1f, 5.0f, -1, &beep), 0.0f);        // exactly 0
    EXPECT_FLOAT_EQ(CorrGMinSpin(2.5f, 5.0f, 1, &beep), 3.0f);
    EXPECT_FLOAT_EQ(CorrGMinSpin(4.0f, 5.0f, 1, &beep), 4.0f);  // would reach the maximum
    EXPECT_TRUE(beep);
    // -1 is the floor of the G minimum, so stepping down from it is refused.
    EXPECT_FLOAT_EQ(CorrGMinSpin(-1.0f, 5.0f, -1, &beep), -1.0f);
    EXPECT_TRUE(beep);
    // 100 is the ceiling of the G maximum.
    EXPECT_FLOAT_EQ(CorrGMaxSpin(100.0f, 0.0f, 1, &beep), 100.0f);
    EXPECT_TRUE(beep);
    // The maximum may not step down onto the minimum.
    EXPECT_FLOAT_EQ(CorrGMaxSpin(0.5f, 0.4f, -1, &beep), 0.5f);
    EXPECT_TRUE(beep);
    EXPECT_FLOAT_EQ(CorrGMaxSpin(5.0f, -1.0f, -1, &beep), 4.0f);
    EXPECT_FALSE(beep);
    EXPECT_FLOAT_EQ(CorrGMaxSpin(0.9f, -1.0f, 1, &beep), 1.0f);
}

TEST(CorrPlotMath, LagAndUpdateSpins) {
    bool beep = false;
    // The lag minimum exponent must stay below the maximum. -7 is its floor and -1 is the
    // maximum's ceiling.
    EXPECT_EQ(CorrLagMinSpin(-3, -2, 1, &beep), -3);
    EXPECT_TRUE(beep);
    EXPECT_EQ(CorrLagMinSpin(-7, -1, -1, &beep), -7);
    EXPECT_TRUE(beep);
    EXPECT_EQ(CorrLagMinSpin(-7, -1, 1, &beep), -6);
    EXPECT_FALSE(beep);
    EXPECT_EQ(CorrLagMaxSpin(-1, -7, 1, &beep), -1);
    EXPECT_TRUE(beep);
    // Stepping -5 down to -6 would meet the minimum.
    EXPECT_EQ(CorrLagMaxSpin(-5, -6, -1, &beep), -5);
    EXPECT_TRUE(beep);
    // The update time moves in steps of 1 within 1 to 10.
    EXPECT_FLOAT_EQ(CorrUpdateTimeSpin(10.0f, 1, &beep), 10.0f);
    EXPECT_TRUE(beep);
    EXPECT_FLOAT_EQ(CorrUpdateTimeSpin(1.0f, -1, &beep), 1.0f);
    EXPECT_TRUE(beep);
    EXPECT_FLOAT_EQ(CorrUpdateTimeSpin(3.0f, 1, &beep), 4.0f);
    EXPECT_FALSE(beep);
}

TEST(CorrPlotMath, ReversedStoredLimitsFallBack) {
    // A minimum above the maximum falls back to the defaults: -7 to -1 for lags and -1 to 5 for G.
    CorrAxisLimits l = CorrStoredAxisLimits(-1, -7, 5.0f, -1.0f);
    EXPECT_EQ(l.lagMinExp, -7);
    EXPECT_EQ(l.lagMaxExp, -1);
    EXPECT_EQ(l.gMin, -1.0f);
    EXPECT_EQ(l.gMax, 5.0f);
    // Equal limits count as invalid as well.
    l = CorrStoredAxisLimits(-4, -4, 2.0f, 2.0f);
    EXPECT_EQ(l.lagMinExp, -7);
    EXPECT_EQ(l.gMax, 5.0f);
    // A valid pair is kept as stored.
    l = CorrStoredAxisLimits(-6, -2, 0.0f, 1.5f);
    EXPECT_EQ(l.lagMinExp, -6);
    EXPECT_EQ(l.lagMaxExp, -2);
    EXPECT_EQ(l.gMin, 0.0f);
    EXPECT_EQ(l.gMax, 1.5f);
}

}  // namespace
}  // namespace ts770
