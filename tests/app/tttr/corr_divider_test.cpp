// The feed's division by the subsampling factor against the division instruction, for
// divisors and dividends at and around every power of two and at random.
#include "corr_divider.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

std::vector<uint64_t> AroundPowersOfTwo() {
    std::vector<uint64_t> v;
    for (int b = 0; b < 64; ++b)
        for (int64_t delta = -2; delta <= 2; ++delta) v.push_back((uint64_t{1} << b) + delta);
    v.push_back(~uint64_t{0});
    v.push_back(~uint64_t{0} - 1);
    return v;
}

TEST(CorrDivider, EqualsTheDivisionInstruction) {
    std::mt19937_64 rng(5);
    std::vector<uint64_t> divisors = AroundPowersOfTwo();
    for (uint64_t d : {3ull, 5ull, 7ull, 10ull, 25ull, 1000ull, 5000ull, 4294967295ull})
        divisors.push_back(d);
    for (int i = 0; i < 200; ++i) divisors.push_back(rng() >> (rng() % 64));
    std::vector<uint64_t> dividends = AroundPowersOfTwo();
    for (int i = 0; i < 2000; ++i) dividends.push_back(rng() >> (rng() % 64));
    for (uint64_t d : divisors) {
        if (d == 0) continue;
        const CorrDivider divider(d);
        for (uint64_t n : dividends) ASSERT_EQ(n / d, divider.Divide(n)) << n << " / " << d;
        // Either side of the multiples of d, where a quotient changes.
        for (uint64_t q : {uint64_t{1}, uint64_t{2}, ~uint64_t{0} / d}) {
            if (q == 0 || q > ~uint64_t{0} / d) continue;  // q d must fit
            const uint64_t n = q * d;
            ASSERT_EQ(q, divider.Divide(n)) << n << " / " << d;
            ASSERT_EQ(q - 1, divider.Divide(n - 1)) << n - 1 << " / " << d;
        }
    }
}

}  // namespace
