#include "fast_random.h"

#include <cmath>

namespace sim {

namespace {

constexpr double kR = ExponentialZiggurat::kTailStart;
constexpr double kArea = 1.9647856504077335e-3;  // area of every layer: (R + 1) exp(-R)
constexpr double kScale = 2147483648.0;  // 2^31: the draw's 31 value bits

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

ExponentialScale::ExponentialScale(double m) : mean(m) {
    const ExponentialZiggurat& z = ExponentialZiggurat::Get();
    for (int i = 0; i < ExponentialZiggurat::kLayers; ++i) {
        k[i] = z.k[i];
        w[i] = z.w[i] * m;
    }
}

// Past the first rectangle test: the tail beyond the last layer, or a wedge, where a
// point under the layer's slice of the curve is accepted and any other draw starts over.
// The curve is convex: it lies above its tangent at the layer's right edge and below the
// chord across the wedge, so that exp() is needed only between the two.
FastRandom::Drawn FastRandom::ExponentialBeyond(const ExponentialZiggurat& z, uint64_t bits,
                                                uint64_t state) {
    for (;;) {
        const unsigned layer = static_cast<unsigned>(bits & ExponentialZiggurat::kLayerMask);
        const uint32_t value = static_cast<uint32_t>(bits >> ExponentialZiggurat::kValueShift);
        const double x = value * z.w[layer];
        if (value < z.k[layer]) return {x, state};
        state += kIncrement;
        const double u = ToUniform01(Mix(state));
        if (layer == 0) return {ExponentialZiggurat::kTailStart - std::log(u), state};
        const double right = z.w[layer] * kScale;  // the layer's right edge
        const double left = layer > 1 ? z.w[layer - 1] * kScale : 0.0;
        const double fr = z.f[layer], fl = z.f[layer - 1];
        const double y = fr + u * (fl - fr);
        if (y <= fr * (1 + right - x)) return {x, state};  // under the tangent
        if (y < fl + (fr - fl) * ((x - left) / (right - left)) && y < std::exp(-x))
            return {x, state};  // under the chord and the curve
        state += kIncrement;
        bits = Mix(state);
    }
}

void FastRandom::Seed(uint64_t seed) {
    uint64_t z = seed + 0x9E3779B97F4A7C15ull;  // SplitMix64
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    state_ = z ^ (z >> 31);
}

}  // namespace sim
