#pragma once
// The correlator's multi-tau lag grid: P lags per octave, the step doubling from one
// octave to the next, from lag 0 up to the first lag beyond 0.1 s (at most 20 octaves).

#include <cstdint>

inline constexpr int kCorrMaxLags = 640;  // 20 octaves of at most 32 lags
inline constexpr int kCorrMaxOctaves = 20;
inline constexpr int kCorrMaxPointsPerOctave = 32;
inline constexpr double kCorrLagLimitSeconds = 0.1;

// Fills lags[] (correlator units) and tau[] (seconds: lag x tauUnit) and returns the
// number of lags. Both arrays hold kCorrMaxLags entries; pointsPerOctave is 1 to 32.
int BuildCorrLagGrid(int pointsPerOctave, double tauUnit, uint32_t* lags, double* tau);
