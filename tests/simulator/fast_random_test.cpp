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

// The far tail (beyond the last layer, about 1 draw in 2200) keeps its share.
TEST(FastRandom, TailBeyondTheLastLayer) {
    sim::FastRandom rng(43);
    const double start = sim::ExponentialZiggurat::kTailStart;
    long beyond = 0;
    const long draws = 20000000;
    for (long i = 0; i < draws; ++i) beyond += rng.Exponential() > start ? 1 : 0;
    const double expected = draws * std::exp(-start);
    EXPECT_NEAR(expected, static_cast<double>(beyond), 6 * std::sqrt(expected));
}

}  // namespace
