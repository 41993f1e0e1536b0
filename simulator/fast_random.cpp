#include "fast_random.h"

#include <cmath>

namespace sim {

namespace {

// Ziggurat of the exponential density exp(-x) in 256 layers of equal area.
constexpr int kLayers = 256;
constexpr double kR = 7.69711747013104972;      // start of the tail
constexpr double kArea = 3.949659822581572e-3;  // area of every layer
constexpr double kScale = 4294967296.0;         // 2^32: the draw's 32 value bits

struct Tables {
    uint32_t k[kLayers];  // a draw below k[i] lies inside layer i's rectangle
    double w[kLayers];    // value bits to x in layer i
    double f[kLayers];    // exp(-x) at layer i's right edge
    Tables() {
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
};

const Tables& Zig() {
    static const Tables tables;
    return tables;
}

}  // namespace

void FastRandom::Seed(uint64_t seed) {
    uint64_t x = seed;
    for (uint64_t& word : s_) {  // SplitMix64
        x += 0x9E3779B97F4A7C15ull;
        uint64_t z = x;
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        word = z ^ (z >> 31);
    }
}

double FastRandom::Exponential() {
    const Tables& t = Zig();
    const uint64_t bits = Next();
    const unsigned layer = static_cast<unsigned>(bits & 0xFF);
    const uint32_t value = static_cast<uint32_t>(bits >> 32);
    if (value < t.k[layer]) return value * t.w[layer];
    return ExponentialTail(bits);
}

// The rare draws outside a layer's rectangle: the wedges, and the tail past kR.
double FastRandom::ExponentialTail(uint64_t bits) {
    const Tables& t = Zig();
    for (;;) {
        const unsigned layer = static_cast<unsigned>(bits & 0xFF);
        const uint32_t value = static_cast<uint32_t>(bits >> 32);
        if (value < t.k[layer]) return value * t.w[layer];
        if (layer == 0) return kR - std::log(Uniform01());
        const double x = value * t.w[layer];
        if (t.f[layer] + Uniform01() * (t.f[layer - 1] - t.f[layer]) < std::exp(-x)) return x;
        bits = Next();
    }
}

}  // namespace sim
