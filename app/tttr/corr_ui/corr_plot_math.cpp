/*
 * Maps lag and G values to pixels inside a plot rectangle and picks the G axis's divisions and
 * label format. It also holds the dialog's spin rules: each steps a value and checks it against
 * its partner limit and fixed bounds, reporting through *beep when a limit was hit. Lag limits are
 * decade exponents. G limits lie on a grid of 0.1 below 1 and of 1 from 1 up.
 */
#include "corr_plot_math.h"

#include <algorithm>
#include <cmath>

namespace ts770 {
namespace {

// Keeps a pixel position within a few plot sizes of the rectangle's edges.
int ClampPixel(double pos, int low, int high, double ifNaN) {
    // The reach is four plot sizes, at least 4 px. NaN is replaced by the caller's fallback before
    // clamping, so the int cast only sees a bounded value.
    const double reach = 4.0 * std::max(1, high - low);
    if (std::isnan(pos)) pos = ifNaN;
    pos = std::max(low - reach, std::min(high + reach, pos));
    return static_cast<int>(pos);
}

float SpinStep(float value) {
    return value < 1.0f ? 0.1f : 1.0f;
}

// The value snapped toward 0 onto the step grid, moved by delta steps.
float StepOnGrid(float value, int delta) {
    // The step is picked from the old value, so 1.0 stepped down gives 0.0, and from there the
    // steps are 0.1.
    const double step = SpinStep(value);
    const double exact = value / step;
    // The 1e-4 margin absorbs float error: 0.7f / 0.1 is 6.99999988, which truncates to 7 rather
    // than 6. Truncation snaps toward zero, so -0.35 becomes -3 steps.
    double count = std::trunc(exact + (exact >= 0 ? 1e-4 : -1e-4));
    const double result = (count + delta) * step;
    // Any result smaller than 2^-23 in size becomes exactly 0.0f.
    return std::fabs(result) < std::ldexp(1.0, -23) ? 0.0f : static_cast<float>(result);
}

}  // namespace

PlotRect CorrPlotRect(int clientWidth, int clientHeight, int textWidth, int textHeight) {
    PlotRect r;
    r.left = textWidth + 8;
    r.right = clientWidth - (textWidth / 2 + 2);
    r.top = textHeight + 2;
    r.bottom = clientHeight - (textHeight + 8);
    return r;
}

int CorrLagToX(double tau, int minExp, int maxExp, const PlotRect& r) {
    const double perDecade = static_cast<double>(r.right - r.left) / std::max(1, maxExp - minExp);
    // With left 50, right 650 and exponents -7 to -1, a decade is 100 px, so tau 1e-5 lands at
    // 250. Tau 0 gives -inf and a negative tau gives NaN; both end up at the left fallback.
    const double x = r.left + std::floor((std::log10(tau) - minExp) * perDecade + 0.5);
    return ClampPixel(x, r.left, r.right, r.left - 4.0 * std::max(1, r.right - r.left));
}

int CorrGToY(double g, float gMin, float gMax, const PlotRect& r) {
    double span = static_cast<double>(gMax) - gMin;
    // A reversed, equal or NaN range is drawn as a span of 1, so there is no division by zero.
    if (!(span > 0)) span = 1.0;
    // Pixel y grows downward, so gMin sits at the bottom edge.
    const double y = r.bottom - std::floor((g - gMin) * (r.bottom - r.top) / span + 0.5);
    return ClampPixel(y, r.top, r.bottom, r.bottom + 4.0 * std::max(1, r.bottom - r.top));
}

int CorrGAxisDivisions(float gMin, float gMax) {
    const double span = static_cast<double>(gMax) - gMin;
    const double whole = std::round(span);
    // A whole span from 3 to 11 gets one interval per unit, e.g. -1 to 5 gives 6. Other spans fall
    // back to 6.
    if (std::fabs(span - whole) <= 1e-4 && whole >= 3 && whole <= 11)
        return static_cast<int>(whole);
    return 6;
}

const char* CorrGAxisLabelFormat(float gMin, float gMax) {
    return static_cast<double>(gMax) - gMin < 1.0 ? "%3.2f" : "%3.1f";
}

int CorrFirstPlottedLag(const double* tau, int lastUsable) {
    // Index 0 is never plotted. With no lag of 150 ns, the result is lastUsable + 1, an empty
    // range.
    int i = 1;
    while (i <= lastUsable && !(tau[i] >= 150e-9)) ++i;
    return i;
}

float CorrGMinSpin(float gMin, float gMax, int delta, bool* beep) {
    const float next = StepOnGrid(gMin, delta);
    *beep = next >= gMax || next < -1.0f;
    // A gMin reaching gMax keeps the old value, and one below -1 clamps to -1.
    if (next >= gMax) return gMin;
    return next < -1.0f ? -1.0f : next;
}

float CorrGMaxSpin(float gMax, float gMin, int delta, bool* beep) {
    const float next = StepOnGrid(gMax, delta);
    *beep = next > 100.0f || next <= gMin;
    // Above 100 clamps to 100, and a gMax at or below gMin keeps the old value.
    if (next > 100.0f) return 100.0f;
    return next <= gMin ? gMax : next;
}

int CorrLagMinSpin(int minExp, int maxExp, int delta, bool* beep) {
    // The sum is taken in long long so a large delta cannot overflow. The exponent stays from -7
    // to maxExp - 1.
    const long long next = static_cast<long long>(minExp) + delta;
    *beep = next >= maxExp || next < -7;
    if (next >= maxExp) return maxExp - 1;
    return next < -7 ? -7 : static_cast<int>(next);
}

int CorrLagMaxSpin(int maxExp, int minExp, int delta, bool* beep) {
    const long long next = static_cast<long long>(maxExp) + delta;
    *beep = next >= 0 || next <= minExp;
    // The upper exponent stays from minExp + 1 to -1, at most 0.1 s.
    if (next >= 0) return -1;
    return next <= minExp ? minExp + 1 : static_cast<int>(next);
}

float CorrUpdateTimeSpin(float seconds, int delta, bool* beep) {
    const double next = static_cast<double>(seconds) + delta;
    *beep = next > 10.0 || next <= 0.0;
    if (next > 10.0) return 10.0f;
    // At or below zero the update time resets to 1 s rather than clamping.
    return next <= 0.0 ? 1.0f : static_cast<float>(next);
}

CorrAxisLimits CorrStoredAxisLimits(int lagMinExp, int lagMaxExp, float gMin, float gMax) {
    CorrAxisLimits limits;
    // Each pair is taken only when ordered; otherwise that pair keeps its defaults.
    if (lagMinExp < lagMaxExp) {
        limits.lagMinExp = lagMinExp;
        limits.lagMaxExp = lagMaxExp;
    }
    if (gMin < gMax) {
        limits.gMin = gMin;
        limits.gMax = gMax;
    }
    return limits;
}

}  // namespace ts770
