#include "corr_lag_grid.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct Grid {
    std::vector<uint32_t> lags = std::vector<uint32_t>(kCorrMaxLags);
    std::vector<double> tau = std::vector<double>(kCorrMaxLags);
    int n = 0;
};

Grid Build(int points, double tauUnit) {
    Grid g;
    g.n = BuildCorrLagGrid(points, tauUnit, g.lags.data(), g.tau.data());
    return g;
}

TEST(CorrLagGrid, EightPointsPerOctaveBeginsAndStepsAsMultiTau) {
    const Grid g = Build(8, 25e-9);
    const std::vector<uint32_t> head = {0,  1,  2,  3,  4,  5,  6,  7,  9,
                                        11, 13, 15, 17, 19, 21, 23, 27, 31};
    for (size_t i = 0; i < head.size(); ++i) EXPECT_EQ(head[i], g.lags[i]) << i;
    // The window ending at lag i of octave k (i = 8k .. 8k+7) is 2^k wide.
    for (int i = 1; i < g.n; ++i) EXPECT_EQ(1u << (i / 8), g.lags[i] - g.lags[i - 1]) << i;
    for (int i = 0; i < g.n; ++i) EXPECT_DOUBLE_EQ(g.lags[i] * 25e-9, g.tau[i]);
}

struct EndCase {
    int points;
    double tauUnit;
    int n;
    uint32_t last;
};

class CorrLagGridEnd : public ::testing::TestWithParam<EndCase> {};

TEST_P(CorrLagGridEnd, EndsWithFirstLagBeyondLimitOrAfterTwentyOctaves) {
    const EndCase c = GetParam();
    const Grid g = Build(c.points, c.tauUnit);
    EXPECT_EQ(c.n, g.n);
    EXPECT_EQ(c.last, g.lags[g.n - 1]);
    if (g.n >= 2) {
        EXPECT_LE(g.tau[g.n - 2], 0.1);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CorrLagGridEnd,
    ::testing::Values(EndCase{8, 25e-9, 152, 4194295},   // about 0.1049 s
                      EndCase{2, 25e-9, 40, 2097149},    // 20 octaves: about 0.0524 s
                      EndCase{1, 25e-9, 20, 1048574},    // (2^19 - 1) x 2
                      EndCase{32, 25e-9, 542, 4063199},  // 65535 x 33 + 29 x 65536
                      EndCase{8, 0.2, 2, 1},             // the first step is already beyond 0.1 s
                      EndCase{8, 0.0, 160, 8388599}));   // a zero unit: all 20 octaves

}  // namespace
