#pragma once
// Texts of the main view's seven read-outs (sync, input, histogram rate, total count,
// maximum count, time of the maximum, FWHM): channel 1 above channel 2.

#include <array>
#include <string>

#include "view_layout.h"

struct LiveMeasurement;

// Value controls of the read-outs and their group boxes, by read-out index 0 to 6
// (also the index of the big read-out windows).
extern const std::array<int, kViewReadouts> kReadoutValueIds;
extern const std::array<int, kViewReadouts> kReadoutBoxIds;

// From resolution 10,000 ps on, times are shown in exponent form.
constexpr double kExponentTimesFromPs = 10000.0;

std::array<std::string, kViewReadouts> ReadoutTexts(const LiveMeasurement& live,
                                                    double resolutionPs);
