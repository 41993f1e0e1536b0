#pragma once
// The random numbers of the event generators: wyrand (a 64-bit counter mixed by one
// 64x64->128-bit multiply; the state advances by one addition, so draws overlap in the
// processor) seeded through SplitMix64, and exponential variates by the ziggurat method
// (one table look-up and a multiply for nearly every draw), so that a generator spends
// a few nanoseconds per event on chance. Streams are reproducible from the seed on every
// platform.
//
// An exponential made from a given 64-bit draw (ExponentialOf) reads only bits 0-7 and
// 32-63 of it, so bits 8-31 stay free for a coin toss of the same draw.

#include <cmath>
#include <cstdint>

namespace sim {

// The ziggurat of the exponential density exp(-x) in 256 layers of equal area.
struct ExponentialZiggurat {
    static constexpr int kLayers = 256;
    static constexpr double kTailStart = 7.69711747013104972;
    uint32_t k[kLayers];  // a draw below k[i] lies inside layer i's rectangle
    double w[kLayers];    // value bits to x in layer i
    double f[kLayers];    // exp(-x) at layer i's right edge
    ExponentialZiggurat();
    static const ExponentialZiggurat& Get();
};

class FastRandom {
  public:
    FastRandom() : zig_(&ExponentialZiggurat::Get()) { Seed(0); }
    explicit FastRandom(uint64_t seed) : zig_(&ExponentialZiggurat::Get()) { Seed(seed); }
    void Seed(uint64_t seed);

    uint64_t Next() {
        __extension__ typedef unsigned __int128 Wide;
        state_ += 0xA0761D6478BD642Full;
        const Wide m = static_cast<Wide>(state_) * (state_ ^ 0xE7037ED1A0B428DBull);
        return static_cast<uint64_t>(m >> 64) ^ static_cast<uint64_t>(m);
    }
    // Uniform in (0, 1].
    double Uniform01() { return (static_cast<double>(Next() >> 11) + 1.0) * 0x1.0p-53; }
    // Exponential with mean 1.
    double Exponential() { return ExponentialOf(Next()); }
    // Exponential with mean 1 from the draw `bits` (more draws in the rare cases outside
    // the ziggurat's rectangles: the wedges, and the tail past the last layer). Written
    // out here whole, so that a generator's copy of the state stays in registers.
    double ExponentialOf(uint64_t bits) {
        const ExponentialZiggurat& z = *zig_;
        for (;;) {
            const unsigned layer = static_cast<unsigned>(bits & 0xFF);
            const uint32_t value = static_cast<uint32_t>(bits >> 32);
            const double x = value * z.w[layer];
            if (__builtin_expect(value < z.k[layer], 1)) return x;
            if (layer == 0) return ExponentialZiggurat::kTailStart - std::log(Uniform01());
            if (z.f[layer] + Uniform01() * (z.f[layer - 1] - z.f[layer]) < std::exp(-x)) return x;
            bits = Next();
        }
    }

  private:
    const ExponentialZiggurat* zig_;
    uint64_t state_ = 0;
};

}  // namespace sim
