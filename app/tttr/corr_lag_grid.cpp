#include "corr_lag_grid.h"

int BuildCorrLagGrid(int pointsPerOctave, double tauUnit, uint32_t* lags, double* tau) {
    uint32_t step = 1;
    uint32_t lag = 0;
    int n = 0;
    for (int octave = 0; octave < kCorrMaxOctaves; ++octave) {
        for (int p = 0; p < pointsPerOctave; ++p) {
            lags[n] = lag;
            tau[n] = lag * tauUnit;
            ++n;
            // The grid ends with the first lag beyond the limit, which is kept.
            if (tau[n - 1] > kCorrLagLimitSeconds) return n;
            lag += step;
        }
        // One more step between octaves, so that octave k starts at (2^k - 1)(P + 1).
        lag += step;
        step *= 2;
    }
    return n;
}
