#include "fast_random.h"

#include <cmath>

namespace sim {

namespace {

constexpr double kR = ExponentialZiggurat::kTailStart;
constexpr double kArea = 3.949659822581572e-3;  // area of every layer
constexpr double kScale = 4294967296.0;         // 2^32: the draw's 32 value bits

}  // namespace

ExponentialZiggurat::ExponentialZiggurat() {
    double de = kR;
    double te = kR;
    const double q = kArea / std::exp(-de);
    k[0] = static_cast<uint32_t>((de / q) * kScale);
    k[1] = 0;
    w[0] = q / kScale;
    w[kLayers - 1] = de / kScale;
    f[0] = 1.0;
    f[kLayers - 1] = std::exp(-de);
    for (int i = kLayers - 2; i >= 1; --i) {
        de = -std::log(kArea / de + std::exp(-de));
        k[i + 1] = static_cast<uint32_t>((de / te) * kScale);
        te = de;
        f[i] = std::exp(-de);
        w[i] = de / kScale;
    }
}

const ExponentialZiggurat& ExponentialZiggurat::Get() {
    static const ExponentialZiggurat tables;
    return tables;
}

void FastRandom::Seed(uint64_t seed) {
    uint64_t z = seed + 0x9E3779B97F4A7C15ull;  // SplitMix64
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    state_ = z ^ (z >> 31);
}

}  // namespace sim
