#pragma once
// The random numbers of the event generators: xoshiro256++ seeded through SplitMix64,
// and exponential variates by the ziggurat method (one table look-up and a multiply for
// nearly every draw), so that a generator spends a few nanoseconds per event on chance.
// Streams are reproducible from the seed on every platform.

#include <cstdint>

namespace sim {

class FastRandom {
  public:
    FastRandom() { Seed(0); }
    explicit FastRandom(uint64_t seed) { Seed(seed); }
    void Seed(uint64_t seed);

    uint64_t Next() {
        const uint64_t result = Rotl(s_[0] + s_[3], 23) + s_[0];
        const uint64_t t = s_[1] << 17;
        s_[2] ^= s_[0];
        s_[3] ^= s_[1];
        s_[1] ^= s_[2];
        s_[0] ^= s_[3];
        s_[2] ^= t;
        s_[3] = Rotl(s_[3], 45);
        return result;
    }
    // Uniform in (0, 1].
    double Uniform01() { return (static_cast<double>(Next() >> 11) + 1.0) * 0x1.0p-53; }
    // Exponential with mean 1.
    double Exponential();

  private:
    static uint64_t Rotl(uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }
    double ExponentialTail(uint64_t bits);

    uint64_t s_[4];
};

}  // namespace sim
