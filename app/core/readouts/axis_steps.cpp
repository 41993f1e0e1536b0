/*
 * Steps the plot's axis limits by one unit up or down, and moves axis-panel values into the model.
 * Each Step function returns the new value with a beep flag, which is set when the step had to be
 * clamped. Time limits move by one ns and stay at least 1 apart, linear count limits move in whole
 * hundreds, and logarithmic count limits jump between powers of ten. AxisValuesOf and
 * ApplyAxisValues copy the limits between the model's display settings and AxisValues;
 * ApplyAxisValues sets plotRefresh when anything changed.
 */
#include "axis_steps.h"

#include "histogram.h"

namespace {

// 10^exponent for exponent >= 0, in 64 bits (10^19 is the largest that fits; the
// exponents here stay below 11).
int64_t PowerOfTen(int exponent) {
    int64_t p = 1;
    for (int i = 0; i < exponent; ++i) p *= 10;
    return p;
}

// floor(log10(value)) for value > 0, exactly (no floating-point rounding at decades).
int FloorDecade(uint32_t value) {
    int d = 0;
    for (uint32_t v = value; v >= 10; v /= 10) ++d;
    return d;
}

// ceil(log10(value)) for value > 0.
int CeilDecade(uint32_t value) {
    const int d = FloorDecade(value);
    // 100 gives 2 but 101 gives 3: only an exact power of ten keeps its floor decade.
    return PowerOfTen(d) == value ? d : d + 1;
}

AxisStep Corrected(int64_t v, bool beep) {
    // Final clamp to 0..kCountAxisMaxLimit done in 64 bits, so no result wraps; any clamp here
    // forces the beep.
    if (v < 0) return {0u, true};
    if (v > kCountAxisMaxLimit) return {kCountAxisMaxLimit, true};
    return {static_cast<uint32_t>(v), beep};
}

}  // namespace

AxisStep StepTimeMin(uint32_t value, uint32_t timeMax, int direction) {
    // 64-bit arithmetic lets value + direction go below 0 or past the 32-bit range without
    // wrapping before the checks.
    int64_t v = static_cast<int64_t>(value) + direction;
    bool beep = false;
    // The minimum stays below the maximum: with timeMax 50, stepping 50 up gives 49 and a beep.
    if (v >= static_cast<int64_t>(timeMax)) {
        v = static_cast<int64_t>(timeMax) - 1;
        beep = true;
    }
    if (v < 0) {
        v = 0;
        beep = true;
    }
    return Corrected(v, beep);
}

AxisStep StepTimeMax(uint32_t value, uint32_t timeMin, int direction) {
    int64_t v = static_cast<int64_t>(value) + direction;
    bool beep = false;
    if (v > kTimeAxisMaxLimit) {
        v = kTimeAxisMaxLimit;
        beep = true;
    }
    // With timeMin 30, stepping 31 down gives 30, which is pushed back to 31 with a beep.
    if (v <= static_cast<int64_t>(timeMin)) {
        v = static_cast<int64_t>(timeMin) + 1;
        beep = true;
    }
    return Corrected(v, beep);
}

AxisStep StepCountMinLinear(uint32_t value, uint32_t countMax, int direction) {
    // The value is first rounded down to a whole hundred and then moved by one hundred: 250 up
    // gives 300, 250 down gives 100.
    int64_t v = static_cast<int64_t>(value / 100) * 100 + 100 * static_cast<int64_t>(direction);
    bool beep = false;
    if (v >= static_cast<int64_t>(countMax)) {
        v = static_cast<int64_t>(countMax) - 1;
        beep = true;
    }
    if (v < 0) {
        v = 0;
        beep = true;
    }
    return Corrected(v, beep);
}

AxisStep StepCountMaxLinear(uint32_t value, uint32_t countMin, int direction) {
    // (250 / 100 + 1) x 100 gives 300 for a step up from 250, and (2 - 1) x 100 gives 100 for a
    // step down.
    int64_t v = (static_cast<int64_t>(value / 100) + direction) * 100;
    bool beep = false;
    if (v > kCountAxisMaxLimit) {
        v = kCountAxisMaxLimit;
        beep = true;
    }
    if (v <= static_cast<int64_t>(countMin)) {
        v = static_cast<int64_t>(countMin) + 1;
        beep = true;
    }
    return Corrected(v, beep);
}

AxisStep StepCountMinLog(uint32_t value, uint32_t countMax, int direction) {
    // Below 1 (a step down from the first decade) the result truncates to 0; -1 is
    // the step down from 0 itself.
    int64_t v;
    // From 0 the step is the direction itself: up gives 1, and down gives -1, which the check
    // below turns into 0 with a beep.
    if (value == 0) {
        v = direction;
    } else if (direction > 0) {
        // Up goes to the power of ten above the value's floor decade: 50 gives 100, and 100 gives
        // 1000.
        v = PowerOfTen(FloorDecade(value) + 1);
    } else {
        // Down goes one power below the value's ceiling decade: 50 and 100 both give 10, and 1
        // gives 0.
        const int e = CeilDecade(value) - 1;
        v = e < 0 ? 0 : PowerOfTen(e);
    }
    if (v < 0) return {0u, true};
    if (v >= static_cast<int64_t>(countMax)) {
        // One decade below the maximum's decade (0 when that is below 1).
        const int e = countMax == 0 ? -1 : FloorDecade(countMax) - 1;
        return {e < 0 ? 0u : static_cast<uint32_t>(PowerOfTen(e)), true};
    }
    return {static_cast<uint32_t>(v), false};
}

AxisStep StepCountMaxLog(uint32_t value, uint32_t countMin, int direction) {
    int64_t v = 0;  // a negative exponent (and the step from 0) gives 0
    if (value != 0) {
        // Up from 500 gives 1000 and down from 500 gives 100; down from 1 gives exponent -1, so v
        // stays 0 and the countMin check below handles it.
        const int e = direction > 0 ? FloorDecade(value) + 1 : CeilDecade(value) - 1;
        if (e >= 0) v = PowerOfTen(e);
    }
    if (v <= static_cast<int64_t>(countMin)) {
        // A maximum that would not exceed the minimum moves to the next power above the minimum's
        // decade: countMin 100 gives 1000, countMin 0 gives 1.
        const int64_t next = countMin == 0 ? 1 : PowerOfTen(FloorDecade(countMin) + 1);
        return Corrected(next, true);
    }
    if (v > kCountAxisMaxLimit) return {kCountAxisMaxLimit, true};
    return {static_cast<uint32_t>(v), false};
}

AxisValues AxisValuesOf(const CHistogram& model) {
    AxisValues v;
    v.timeMin = model.m_display.timeAxisFrom;
    v.timeMax = model.m_display.timeAxisTo;
    v.countMin = model.m_display.countAxisFrom;
    v.countMax = model.m_display.countAxisTo;
    v.logarithmic = model.m_display.countAxisLog;
    return v;
}

bool ApplyAxisValues(const AxisValues& values, CHistogram& model) {
    bool redraw = false;
    // The radio group reads -1 when no button is checked: the scale then stays.
    const bool scaleKnown = values.logarithmic == 0 || values.logarithmic == 1;
    if (scaleKnown && values.logarithmic != model.m_display.countAxisLog) {
        model.m_display.countAxisLog = values.logarithmic;
        redraw = true;
    }
    // Any changed limit asks for a redraw, even when the checks below reject the new pair.
    if (values.timeMin != model.m_display.timeAxisFrom ||
        values.timeMax != model.m_display.timeAxisTo ||
        values.countMin != model.m_display.countAxisFrom ||
        values.countMax != model.m_display.countAxisTo) {
        // A time pair whose minimum is not below its maximum is ignored as a whole, keeping both
        // stored limits; the count pair is checked the same way, on its own.
        if (values.timeMin < values.timeMax) {
            model.m_display.timeAxisFrom = values.timeMin;
            model.m_display.timeAxisTo = values.timeMax;
        }
        if (values.countMin < values.countMax) {
            model.m_display.countAxisFrom = values.countMin;
            model.m_display.countAxisTo = values.countMax;
        }
        redraw = true;
    }
    if (redraw) model.m_display.plotRefresh = 1;
    return redraw;
}
