#pragma once
// The axis panel's spin steps and its apply to the data model. A step is computed in
// 64 bits, then corrected into the axis' range; every correction is announced with a
// beep, so the user hears that the value stopped.

#include <cstdint>

class CHistogram;

constexpr uint32_t kTimeAxisMinLimit = 2199999999u;  // ns
constexpr uint32_t kTimeAxisMaxLimit = 2200000000u;  // ns
constexpr uint32_t kCountAxisMinLimit = 4294967294u;
constexpr uint32_t kCountAxisMaxLimit = 4294967295u;

struct AxisStep {
    uint32_t value;
    bool beep;
};

// direction: +1 up, -1 down.
AxisStep StepTimeMin(uint32_t value, uint32_t timeMax, int direction);
AxisStep StepTimeMax(uint32_t value, uint32_t timeMin, int direction);
AxisStep StepCountMinLinear(uint32_t value, uint32_t countMax, int direction);
AxisStep StepCountMaxLinear(uint32_t value, uint32_t countMin, int direction);
AxisStep StepCountMinLog(uint32_t value, uint32_t countMax, int direction);
AxisStep StepCountMaxLog(uint32_t value, uint32_t countMin, int direction);

// The five values the panel shows.
struct AxisValues {
    uint32_t timeMin = 0;
    uint32_t timeMax = 0;
    uint32_t countMin = 0;
    uint32_t countMax = 0;
    int logarithmic = 0;
};

AxisValues AxisValuesOf(const CHistogram& model);
// Writes the panel's values into the model: the scale when it differs, each range only
// when it is not inverted. True when the plot must be redrawn (the model's refresh
// request is then set).
bool ApplyAxisValues(const AxisValues& values, CHistogram& model);
