// The generators' exponential draws: their distribution over the whole range, where the
// ziggurat's rectangles, wedges and tail each decide, against the exponential density
// (a chi-square over bins of equal probability), alone and scaled by a mean.

#include "fast_random.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

constexpr int kBins = 400;
constexpr long kDraws = 4000000;

// Chi-square of `draws` exponentials of mean `mean` over kBins bins of equal probability.
template <class Draw>
double ChiSquare(double mean, Draw draw) {
    std::vector<long> counts(kBins, 0);
    for (long i = 0; i < kDraws; ++i) {
        const double x = draw() / mean;
        EXPECT_GE(x, 0.0);
        // The bin of x: exp(-x) falls from 1 to 0 through kBins equal steps.
        const int bin = static_cast<int>((1.0 - std::exp(-x)) * kBins);
        ++counts[static_cast<size_t>(std::min(bin, kBins - 1))];
    }
    const double expected = static_cast<double>(kDraws) / kBins;
    double chi = 0;
    for (long n : counts) chi += (n - expected) * (n - expected) / expected;
    return chi;
}

// kBins - 1 degrees of freedom: mean 399, standard deviation about 28; a faulty wedge
// or tail (a share of a per cent of the draws misplaced) lies far beyond.
constexpr double kChiLimit = (kBins - 1) + 6 * 28.3;

TEST(FastRandom, ExponentialFollowsTheDensity) {
    sim::FastRandom rng(41);
    EXPECT_LT(ChiSquare(1.0, [&] { return rng.Exponential(); }), kChiLimit);
}

TEST(FastRandom, ScaledExponentialFollowsTheDensity) {
    for (double mean : {1.0, 600.0, 1e-3}) {
        sim::FastRandom rng(42);
        const sim::ExponentialScale scale(mean);
        EXPECT_LT(ChiSquare(mean, [&] { return rng.ExponentialOf(rng.Next(), scale); }), kChiLimit)
            << mean;
    }
}

// The far tail (beyond the last layer, about 1 draw in 4800) keeps its share, and is
// exponential itself: the mean beyond its start is 1.
TEST(FastRandom, TailBeyondTheLastLayer) {
    sim::FastRandom rng(43);
    const double start = sim::ExponentialZiggurat::kTailStart;
    long beyond = 0;
    double excess = 0;
    const long draws = 40000000;
    for (long i = 0; i < draws; ++i) {
        const double x = rng.Exponential();
        if (x > start) {
            ++beyond;
            excess += x - start;
        }
    }
    const double expected = draws * std::exp(-start);
    EXPECT_NEAR(expected, static_cast<double>(beyond), 6 * std::sqrt(expected));
    EXPECT_NEAR(1.0, excess / static_cast<double>(beyond), 6 / std::sqrt(expected));
}

// A draw in a wedge (outside its layer's rectangle) is kept exactly when the point the
// next draw puts above it lies under the curve; the shortcuts past exp() decide the same.
TEST(FastRandom, WedgeDecidesByTheCurve) {
    const sim::ExponentialZiggurat& z = sim::ExponentialZiggurat::Get();
    constexpr int kLayers = sim::ExponentialZiggurat::kLayers;
    sim::FastRandom rng(44);
    sim::FastRandom pick(45);
    long kept = 0, decided = 0;
    for (int n = 0; n < 1000000; ++n) {
        const uint64_t r = pick.Next();
        const unsigned layer = 1 + static_cast<unsigned>(r % (kLayers - 1));
        const uint32_t k = z.k[layer];
        const uint32_t value = k + static_cast<uint32_t>((r >> 32) % (0x80000000u - k));
        const uint64_t bits =
            static_cast<uint64_t>(value) << sim::ExponentialZiggurat::kValueShift | layer;
        const double x = value * z.w[layer];
        sim::FastRandom next = rng;
        const double y = z.f[layer] + next.Uniform01() * (z.f[layer - 1] - z.f[layer]);
        const double drawn = rng.ExponentialOf(bits);
        const bool under = y < std::exp(-x);
        if (under) {
            ASSERT_EQ(x, drawn) << "layer " << layer << " value " << value;
            ++kept;
        } else {
            ASSERT_NE(x, drawn) << "layer " << layer << " value " << value;
        }
        ++decided;
    }
    EXPECT_GT(kept, decided / 10);  // both ways are tried
    EXPECT_LT(kept, decided - decided / 10);
}

}  // namespace
