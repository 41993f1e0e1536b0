/*
 * Builds a repeatable T2 record cycle from exponential gaps across tag periods. The leftover of
 * each period's last gap carries into the next, and each period closes with one overflow record.
 */
#include "poisson_cycle.h"

#include <algorithm>
#include <random>

namespace recbench {

std::vector<uint32_t> PoissonT2Cycle(double recordsPerSecond, uint64_t seed) {
    constexpr double kTagSeconds = 5e-12;
    constexpr uint64_t kPeriod = 1ull << 25;  // tags between overflows
    const double perPeriod = recordsPerSecond * kPeriod * kTagSeconds;
    const uint64_t periods = std::max<uint64_t>(8, static_cast<uint64_t>(4e6 / perPeriod));
    std::mt19937_64 rng(seed);
    // One overflow record per period is among the records.
    std::exponential_distribution<double> gap(1.0 / (kPeriod / std::max(1.0, perPeriod - 1)));
    std::vector<uint32_t> cycle;
    double t = 0;
    for (uint64_t p = 0; p < periods; ++p) {
        for (;;) {
            t += gap(rng);
            if (t >= static_cast<double>(kPeriod)) break;
            // Bit 25 takes the channel field, 0 or 1 at random, and the low bits take the tag
            // within the period.
            cycle.push_back(static_cast<uint32_t>(rng() & 1) << 25 | static_cast<uint32_t>(t));
        }
        t -= static_cast<double>(kPeriod);
        cycle.push_back(0xFE000001u);
    }
    return cycle;
}

}  // namespace recbench
