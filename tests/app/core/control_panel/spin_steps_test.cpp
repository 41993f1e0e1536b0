// What each spin click of the control panel does, with its limits and beeps.
#include "spin_steps.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

// Each value moves by the unit of its own decade: 3.5 goes up to 4 and down to 3, while going down
// from an exact power of ten uses the decade below, so 1 goes to 0.9 and 100 to 90; the third
// argument changes none of these results.
TEST(DecadeLadder, StepsThroughTheDecades) {
    struct Case {
        float v;
        float up;
        float down;
    } cases[] = {
        {1, 2, 0.9f},  {3.5f, 4, 3},        {10, 20, 9},
        {9, 10, 8},    {0.1f, 0.2f, 0.09f}, {0.001f, 0.002f, 0.0009f},
        {99, 100, 90}, {100, 200, 90},      {360000, 400000, 300000},
    };
    for (const Case& c : cases) {
        for (bool single : {true, false}) {
            // The tolerance scales with the value, since decimal fractions such as 0.001 are not
            // exact floats.
            EXPECT_NEAR(c.up, DecadeLadder(c.v, 1, single), c.up * 1e-6) << c.v;
            EXPECT_NEAR(c.down, DecadeLadder(c.v, -1, single), c.down * 1e-6) << c.v;
        }
    }
    EXPECT_EQ(0.0f, DecadeLadder(0.0f, 1, true));  // no decade: left alone, no loop
}

// At a limit the value stays and beep is set: acquisition time keeps 0.001 to 360000, trigger
// period 0.1 to 1600000; a delta of 0 changes nothing and does not beep.
TEST(SpinSteps, FloatLaddersStopAtTheirLimitsWithABeep) {
    struct Case {
        SpinStep<float> (*step)(float, int);
        float v;
        int delta;
        float expected;
        bool beep;
    } cases[] = {
        {StepAcquisitionTime, 9, 1, 10, false},
        {StepAcquisitionTime, 10, -1, 9, false},
        {StepAcquisitionTime, 0.001f, -1, 0.001f, true},
        {StepAcquisitionTime, 360000, 1, 360000, true},
        {StepAcquisitionTime, 5, 0, 5, false},
        {StepTriggerPeriod, 0, 1, 0.2f, false},  // 0 counts as 0.1
        {StepTriggerPeriod, 0.9f, 1, 1.0f, false},
        {StepTriggerPeriod, 0.1f, -1, 0.1f, true},
        {StepTriggerPeriod, 1600000, 1, 1600000, true},
    };
    for (const Case& c : cases) {
        const SpinStep<float> s = c.step(c.v, c.delta);
        EXPECT_FLOAT_EQ(c.expected, s.value) << c.v << " " << c.delta;
        EXPECT_EQ(c.beep, s.beep) << c.v << " " << c.delta;
    }
}

// The ladder is capped at 4294967295, the largest 32-bit unsigned value: 4000000000 up is held
// there with a beep, down from the cap drops to 4000000000, and the floor is 1.
TEST(SpinSteps, StopCountStaysWithinUnsigned32Bits) {
    struct Case {
        uint32_t v;
        int delta;
        uint32_t expected;
        bool beep;
    } cases[] = {
        {0, 1, 2, false},  // 0 counts as 1
        {0, -1, 1, true},
        {1, -1, 1, true},
        {15, -1, 10, false},
        {3000000000u, 1, 4000000000u, false},
        {4000000000u, 1, 4294967295u, true},
        {4294967295u, 1, 4294967295u, true},
        {4294967295u, -1, 4000000000u, false},
    };
    for (const Case& c : cases) {
        const SpinStep<uint32_t> s = StepStopCount(c.v, c.delta);
        EXPECT_EQ(c.expected, s.value) << c.v << " " << c.delta;
        EXPECT_EQ(c.beep, s.beep) << c.v << " " << c.delta;
    }
}

// The block cases fit a move by the channel count from the rounded value, held within 0 and 511: 7
// rounds to 6 and drops to 4, while 510 plus 2 stops at 511 with a beep.
TEST(SpinSteps, IntegerSteps) {
    EXPECT_EQ(6, RoundBlockToChannels(7, 2));
    EXPECT_EQ(7, RoundBlockToChannels(7, 0));  // no channels count as one
    EXPECT_EQ(511, StepBlock(510, 1, 2).value);
    EXPECT_TRUE(StepBlock(510, 1, 2).beep);
    EXPECT_EQ(510, RoundBlockToChannels(511, 2));
    EXPECT_EQ(4, StepBlock(7, -1, 2).value);
    EXPECT_EQ(0, StepBlock(1, -1, 2).value);
    EXPECT_TRUE(StepBlock(1, -1, 2).beep);

    // The histogram offset runs from 0 to 99999 in steps of 1.
    EXPECT_EQ(0, StepHistogramOffset(0, -1).value);
    EXPECT_TRUE(StepHistogramOffset(0, -1).beep);
    EXPECT_EQ(99999, StepHistogramOffset(99999, 1).value);
    EXPECT_EQ(12, StepHistogramOffset(11, 1).value);

    // With 24 binning steps known, 23 is the top, and a step up from it beeps.
    EXPECT_EQ(23, StepBinning(23, 1, 24).value);
    EXPECT_TRUE(StepBinning(23, 1, 24).beep);
    EXPECT_EQ(0, StepBinning(0, 1, 0).value);  // no binning steps known

    // StepWithin keeps the value between its last two arguments; landing on a bound does not beep,
    // only trying to pass it does.
    EXPECT_EQ(0, StepWithin(0, 1, -100, 0).value);
    EXPECT_TRUE(StepWithin(0, 1, -100, 0).beep);
    EXPECT_EQ(-1500, StepWithin(-1500, -1, -1500, 1500).value);
    EXPECT_EQ(160, StepWithin(159, 1, 0, 160).value);
}

// Offsets move to the next multiple of the base in the delta's direction, 3 up to 5 and -3 down to
// -5, by 1 when the base is 0, within -99999 to 99999; a start beyond that range is brought to the
// bound with a beep.
TEST(SpinSteps, ChannelOffsetMovesToMultiplesOfTheBaseResolution) {
    struct Case {
        int offset;
        int delta;
        double base;
        int expected;
        bool beep;
    } cases[] = {
        {0, 1, 5, 5, false},
        {5, -1, 5, 0, false},
        {3, 1, 5, 5, false},
        {3, -1, 5, 0, false},
        {-3, -1, 5, -5, false},
        {0, 1, 0, 1, false},  // zero base
        {7, 0, 5, 7, false},
        {1, 2, 4, 4, false},  // steps of 2 never hit a multiple of 4 from 1
        {99999, 1, 1, 99999, true},
        {-99999, -1, 1, -99999, true},
        {2147483647, 1, 5, 99999, true},
    };
    for (const Case& c : cases) {
        const SpinStep<int> s = StepChannelOffset(c.offset, c.delta, c.base);
        EXPECT_EQ(c.expected, s.value) << c.offset << " " << c.delta << " " << c.base;
        EXPECT_EQ(c.beep, s.beep) << c.offset << " " << c.delta << " " << c.base;
    }
}

}  // namespace
