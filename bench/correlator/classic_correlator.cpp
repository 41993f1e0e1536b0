#include "classic_correlator.h"

#include <cstddef>

ClassicCorrelator::ClassicCorrelator(const uint32_t* lags, int count, int pointsPerOctave)
    : sums_(static_cast<size_t>(count) * 4) {
    for (int j = 0; j < count; ++j) {
        const int octave = j / pointsPerOctave;
        octave_.push_back(octave);
        coarseLag_.push_back(lags[j] >> octave);
    }
}

namespace {

// Halves the bin width: bins that fall together are merged, weights summed.
void Coarsen(std::vector<ClassicCorrelator::Bin>& bins) {
    size_t out = 0;
    for (size_t i = 0; i < bins.size(); ++i) {
        const uint32_t t = bins[i].time >> 1;
        if (out > 0 && bins[out - 1].time == t) {
            bins[out - 1].a += bins[i].a;
            bins[out - 1].b += bins[i].b;
        } else {
            bins[out++] = {t, bins[i].a, bins[i].b};
        }
    }
    bins.resize(out);
}

}  // namespace

uint64_t ClassicCorrelator::Correlate(std::vector<Bin>& bins) {
    for (uint64_t& s : sums_) s = 0;
    // Photons at equal times form one bin from the start.
    size_t out = 0;
    for (size_t i = 0; i < bins.size(); ++i) {
        if (out > 0 && bins[out - 1].time == bins[i].time) {
            bins[out - 1].a += bins[i].a;
            bins[out - 1].b += bins[i].b;
        } else {
            bins[out++] = bins[i];
        }
    }
    bins.resize(out);
    int octave = 0;
    for (size_t j = 0; j < coarseLag_.size(); ++j) {
        for (; octave < octave_[j]; ++octave) Coarsen(bins);
        const uint32_t lag = coarseLag_[j];
        const size_t n = bins.size();
        uint64_t aa = 0, ab = 0, bb = 0, ba = 0;
        size_t p = 0;
        for (size_t i = 0; i < n && p < n; ++i) {
            const uint64_t target = static_cast<uint64_t>(bins[i].time) + lag;
            while (p < n && bins[p].time < target) ++p;
            if (p < n && bins[p].time == target) {
                const Bin& x = bins[i];
                const Bin& y = bins[p];
                aa += static_cast<uint64_t>(x.a) * y.a;
                ab += static_cast<uint64_t>(x.a) * y.b;
                bb += static_cast<uint64_t>(x.b) * y.b;
                ba += static_cast<uint64_t>(x.b) * y.a;
            }
        }
        sums_[4 * j] = aa, sums_[4 * j + 1] = ab, sums_[4 * j + 2] = bb, sums_[4 * j + 3] = ba;
    }
    uint64_t total = 0;
    for (uint64_t s : sums_) total += s;
    return total;
}
