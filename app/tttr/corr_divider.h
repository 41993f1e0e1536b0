#pragma once
// Exact unsigned 64-bit division by a divisor fixed in advance, by one multiplication and
// shifts instead of a division instruction (the correlator's feed divides every photon's
// time by the subsampling factor). The quotient is floor(n / d) for every n and every
// d >= 1: the multiplier m = floor(2^64 (2^l - d) / d) + 1 with l = ceil(log2 d) gives
// t = high 64 bits of m n and floor(n / d) = (t + (n - t) / 2) >> (l - 1) (division by
// invariant integers with the added step; d = 1 is kept apart).

#include <cstdint>

class CorrDivider {
  public:
    explicit CorrDivider(uint64_t d = 1) : d_(d) {
        if (d <= 1) return;
        int l = 0;
        while (l < 64 && (uint64_t{1} << l) < d) ++l;  // ceil(log2 d), 1 .. 64
        const unsigned __int128 excess = (static_cast<unsigned __int128>(1) << l) - d;
        multiplier_ = static_cast<uint64_t>((excess << 64) / d + 1);
        shift_ = l - 1;
    }

    uint64_t Divisor() const { return d_; }

    uint64_t Divide(uint64_t n) const {
        if (d_ <= 1) return n;
        const uint64_t t =
            static_cast<uint64_t>((static_cast<unsigned __int128>(multiplier_) * n) >> 64);
        return (t + ((n - t) >> 1)) >> shift_;
    }

  private:
    uint64_t d_;
    uint64_t multiplier_ = 0;
    int shift_ = 0;
};
