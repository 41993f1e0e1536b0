#include "axis_steps.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "histogram.h"

namespace {

enum class Field { TimeMin, TimeMax, CountMinLin, CountMaxLin, CountMinLog, CountMaxLog };

struct StepCase {
    Field field;
    uint32_t value;
    uint32_t other;  // the bound the step must stay clear of
    int direction;
    uint32_t expected;
    bool beep;
};

AxisStep Step(const StepCase& c) {
    switch (c.field) {
        case Field::TimeMin:
            return StepTimeMin(c.value, c.other, c.direction);
        case Field::TimeMax:
            return StepTimeMax(c.value, c.other, c.direction);
        case Field::CountMinLin:
            return StepCountMinLinear(c.value, c.other, c.direction);
        case Field::CountMaxLin:
            return StepCountMaxLinear(c.value, c.other, c.direction);
        case Field::CountMinLog:
            return StepCountMinLog(c.value, c.other, c.direction);
        case Field::CountMaxLog:
            return StepCountMaxLog(c.value, c.other, c.direction);
    }
    return {};
}

TEST(AxisSteps, EveryRuleAtItsEdges) {
    const StepCase cases[] = {
        // Logarithmic count maximum: one decade per step; past 32 bits it clamps.
        {Field::CountMaxLog, 1000, 0, +1, 10000, false},
        {Field::CountMaxLog, 1000, 0, -1, 100, false},
        {Field::CountMaxLog, 1500, 0, -1, 1000, false},
        {Field::CountMaxLog, 1500, 0, +1, 10000, false},
        {Field::CountMaxLog, 4000000000u, 0, +1, 4294967295u, true},
        {Field::CountMaxLog, 1000, 1000, -1, 10000, true},  // not above the minimum
        {Field::CountMaxLog, 1, 0, -1, 1, true},            // 10^-1 -> 0 -> above the minimum 0
        {Field::CountMaxLog, 10, 4000000000u, -1, 4294967295u, true},  // next decade clamps
        // Logarithmic count minimum: 0 up gives 1, 0 down stays with a beep.
        {Field::CountMinLog, 0, 1000, +1, 1, false},
        {Field::CountMinLog, 0, 1000, -1, 0, true},
        {Field::CountMinLog, 1, 1000, -1, 0, false},     // 0.1 truncates to 0
        {Field::CountMinLog, 100, 1000, +1, 100, true},  // not below the maximum: decade below it
        {Field::CountMinLog, 100, 1000, -1, 10, false},
        {Field::CountMinLog, 50, 1000, +1, 100, false},
        {Field::CountMinLog, 100, 5, +1, 0, true},
        // Linear counts move in hundreds.
        {Field::CountMinLin, 250, 1000, +1, 300, false},
        {Field::CountMaxLin, 250, 0, -1, 100, false},
        {Field::CountMinLin, 50, 1000, -1, 0, true},
        {Field::CountMinLin, 950, 1000, +1, 999, true},
        {Field::CountMaxLin, 4294967295u, 0, +1, 4294967295u, true},  // no wrap to 0
        {Field::CountMaxLin, 4294967200u, 0, +1, 4294967295u, true},
        {Field::CountMaxLin, 150, 100, -1, 101, true},
        // Time in single nanoseconds.
        {Field::TimeMax, 2200000000u, 0, +1, 2200000000u, true},
        {Field::TimeMax, 11, 10, -1, 11, true},
        {Field::TimeMax, 20, 10, -1, 19, false},
        {Field::TimeMin, 0, 100, -1, 0, true},  // no wrap to 4,294,967,295
        {Field::TimeMin, 99, 100, +1, 99, true},
        {Field::TimeMin, 5, 100, +1, 6, false},
    };
    for (const StepCase& c : cases) {
        const AxisStep got = Step(c);
        EXPECT_EQ(got.value, c.expected) << "field " << static_cast<int>(c.field) << " value "
                                         << c.value << " d " << c.direction;
        EXPECT_EQ(got.beep, c.beep) << "field " << static_cast<int>(c.field) << " value " << c.value
                                    << " d " << c.direction;
    }
}

TEST(AxisApply, ScaleAloneRedrawsAndInvertedRangesNeverReachTheModel) {
    CHistogram model;
    model.m_display.timeAxisFrom = 0;
    model.m_display.timeAxisTo = 100;
    model.m_display.countAxisFrom = 0;
    model.m_display.countAxisTo = 1000;
    model.m_display.plotRefresh = 0;

    AxisValues v = AxisValuesOf(model);
    EXPECT_FALSE(ApplyAxisValues(v, model));
    EXPECT_EQ(model.m_display.plotRefresh, 0);

    v.logarithmic = 1;
    EXPECT_TRUE(ApplyAxisValues(v, model));
    EXPECT_EQ(model.m_display.countAxisLog, 1);
    EXPECT_EQ(model.m_display.plotRefresh, 1);
    EXPECT_EQ(model.m_display.countAxisTo, 1000u);

    // An inverted time range is dropped; the count range in the same apply is taken.
    v.timeMin = 200;
    v.countMax = 5000;
    EXPECT_TRUE(ApplyAxisValues(v, model));
    EXPECT_EQ(model.m_display.timeAxisFrom, 0u);
    EXPECT_EQ(model.m_display.timeAxisTo, 100u);
    EXPECT_EQ(model.m_display.countAxisTo, 5000u);
    // Unsigned comparison: the full 32-bit range is a valid range.
    v.timeMin = 0;
    v.countMax = 4294967295u;
    ApplyAxisValues(v, model);
    EXPECT_EQ(model.m_display.countAxisTo, 4294967295u);
    // No button of the scale checked: the scale stays.
    v.logarithmic = -1;
    ApplyAxisValues(v, model);
    EXPECT_EQ(model.m_display.countAxisLog, 1);
}

}  // namespace
