#pragma once
// The random numbers of the event generators: wyrand (a 64-bit counter mixed by one
// 64x64->128-bit multiply; the state advances by one addition, so draws overlap in the
// processor) seeded through SplitMix64, and exponential variates by the ziggurat method
// (one table look-up and a multiply for nearly every draw), so that a generator spends
// a few nanoseconds per event on chance. Streams are reproducible from the seed on every
// platform.
//
// An exponential made from a given 64-bit draw (ExponentialOf) reads only bits 0-8 (the
// layer) and 33-63 (the value) of it, so bits 9-32 stay free for a 24-bit coin toss of
// the same draw (CoinBits). Draws outside the rectangles (about 1 in 90) go on out of
// line.

#include <cmath>
#include <cstdint>

namespace sim {

// The ziggurat of the exponential density exp(-x) in 512 layers of equal area.
struct ExponentialZiggurat {
    static constexpr int kLayers = 512;
    static constexpr uint64_t kLayerMask = kLayers - 1;  // a draw's bits 0-8
    static constexpr unsigned kValueShift = 33;          // its 31 value bits
    static constexpr unsigned kCoinShift = 9;            // its 24 free bits
    static constexpr uint64_t kCoinBits = 0xFFFFFFull << kCoinShift;
    static constexpr double kTailStart = 8.481739963222733;
    uint32_t k[kLayers];  // a value below k[i] lies inside layer i's rectangle
    double w[kLayers];    // value bits to x in layer i
    double f[kLayers];    // exp(-x) at layer i's right edge
    ExponentialZiggurat();
    static const ExponentialZiggurat& Get();
};

// The ziggurat's value steps times a mean, beside its rectangle bounds: an exponential
// of that mean then costs one multiply inside the rectangles, not two, and its tables
// are found from one pointer.
struct ExponentialScale {
    double mean = 1;
    uint32_t k[ExponentialZiggurat::kLayers];
    double w[ExponentialZiggurat::kLayers];
    explicit ExponentialScale(double m = 1);
};

class FastRandom {
  public:
    FastRandom() : zig_(&ExponentialZiggurat::Get()) { Seed(0); }
    explicit FastRandom(uint64_t seed) : zig_(&ExponentialZiggurat::Get()) { Seed(seed); }
    void Seed(uint64_t seed);

    // The 24 bits of a draw that its exponential leaves free.
    static uint32_t CoinBits(uint64_t bits) {
        return static_cast<uint32_t>((bits & ExponentialZiggurat::kCoinBits) >>
                                     ExponentialZiggurat::kCoinShift);
    }

    uint64_t Next() {
        state_ += kIncrement;
        return Mix(state_);
    }
    // Uniform in (0, 1].
    double Uniform01() { return ToUniform01(Next()); }
    // Exponential with mean 1.
    double Exponential() { return ExponentialOf(Next()); }
    // Exponential with mean 1 from the draw `bits` (more draws in the rare cases outside
    // the ziggurat's rectangles: the wedges, and the tail past the last layer).
    double ExponentialOf(uint64_t bits) {
        const unsigned layer = static_cast<unsigned>(bits & ExponentialZiggurat::kLayerMask);
        const uint32_t value = static_cast<uint32_t>(bits >> ExponentialZiggurat::kValueShift);
        if (__builtin_expect(value < zig_->k[layer], 1)) return value * zig_->w[layer];
        return Beyond(bits);
    }
    // The same times scale.mean.
    double ExponentialOf(uint64_t bits, const ExponentialScale& scale) {
        const unsigned layer = static_cast<unsigned>(bits & ExponentialZiggurat::kLayerMask);
        const uint32_t value = static_cast<uint32_t>(bits >> ExponentialZiggurat::kValueShift);
        if (__builtin_expect(value < scale.k[layer], 1)) return value * scale.w[layer];
        return Beyond(bits) * scale.mean;
    }

  private:
    static constexpr uint64_t kIncrement = 0xA0761D6478BD642Full;
    static uint64_t Mix(uint64_t state) {
        __extension__ typedef unsigned __int128 Wide;
        const Wide m = static_cast<Wide>(state) * (state ^ 0xE7037ED1A0B428DBull);
        return static_cast<uint64_t>(m >> 64) ^ static_cast<uint64_t>(m);
    }
    static double ToUniform01(uint64_t bits) {
        return (static_cast<double>(bits >> 11) + 1.0) * 0x1.0p-53;
    }
    struct Drawn {
        double x;
        uint64_t state;
    };
    // The rare rest of a draw outside the rectangles, out of line. The state goes in
    // and out by value: a generator's copy of it then stays in a register.
    static Drawn ExponentialBeyond(const ExponentialZiggurat& z, uint64_t bits, uint64_t state);
    double Beyond(uint64_t bits) {
        const Drawn d = ExponentialBeyond(*zig_, bits, state_);
        state_ = d.state;
        return d.x;
    }

    const ExponentialZiggurat* zig_;
    uint64_t state_ = 0;
};

}  // namespace sim
