#include "classic_correlator.h"

#include <cstddef>

ClassicCorrelator::ClassicCorrelator(const uint32_t* lags, int count, int pointsPerOctave,
                                     Form form)
    : sums_(static_cast<size_t>(count) * 4), form_(form) {
    for (int j = 0; j < count; ++j) {
        const int octave = j / pointsPerOctave;
        octave_.push_back(octave);
        coarseLag_.push_back(lags[j] >> octave);
    }
}

namespace {

struct PairSums {
    uint64_t aa = 0, ab = 0, bb = 0, ba = 0;
};

// Shifts the bin times right by `shift` (0 or 1) and merges bins that then fall together,
// weights summed.
void MergeBins(std::vector<ClassicCorrelator::Bin>& bins, int shift, ClassicCorrelator::Form form) {
    if (bins.empty()) return;
    ClassicCorrelator::Bin* b = bins.data();
    const size_t n = bins.size();
    size_t out = 0;
    b[0].time >>= shift;
    if (form == ClassicCorrelator::Form::kBranchy) {
        for (size_t i = 1; i < n; ++i) {
            const uint32_t t = b[i].time >> shift;
            if (b[out].time == t) {
                b[out].a += b[i].a;
                b[out].b += b[i].b;
            } else {
                b[++out] = {t, b[i].a, b[i].b};
            }
        }
    } else {
        for (size_t i = 1; i < n; ++i) {
            const ClassicCorrelator::Bin in = b[i];
            const uint32_t t = in.time >> shift;
            const uint32_t fresh = t != b[out].time;
            out += fresh;
            // A fresh bin starts from zero, a bin that continues keeps what it has.
            const uint32_t keep = fresh - 1;
            b[out].a = (b[out].a & keep) + in.a;
            b[out].b = (b[out].b & keep) + in.b;
            b[out].time = t;
        }
    }
    bins.resize(out + 1);
}

PairSums MergeBranchy(const ClassicCorrelator::Bin* bins, size_t n, uint32_t lag) {
    PairSums s;
    size_t p = 0;
    for (size_t i = 0; i < n && p < n; ++i) {
        const uint64_t target = static_cast<uint64_t>(bins[i].time) + lag;
        while (p < n && bins[p].time < target) ++p;
        if (p < n && bins[p].time == target) {
            const ClassicCorrelator::Bin& x = bins[i];
            const ClassicCorrelator::Bin& y = bins[p];
            s.aa += static_cast<uint64_t>(x.a) * y.a;
            s.ab += static_cast<uint64_t>(x.a) * y.b;
            s.bb += static_cast<uint64_t>(x.b) * y.b;
            s.ba += static_cast<uint64_t>(x.b) * y.a;
        }
    }
    return s;
}

// One step per comparison: the earlier side moves on (both on a match), and the
// products count only on a match. The loop's only branch is its end.
PairSums MergeBranchFree(const ClassicCorrelator::Bin* bins, size_t n, uint32_t lag) {
    PairSums s;
    size_t i = 0, p = 0;
    while (i < n && p < n) {
        const ClassicCorrelator::Bin x = bins[i], y = bins[p];
        const uint64_t target = static_cast<uint64_t>(x.time) + lag;
        const uint64_t at = y.time;
        const uint64_t match = 0 - static_cast<uint64_t>(target == at);
        s.aa += (static_cast<uint64_t>(x.a) * y.a) & match;
        s.ab += (static_cast<uint64_t>(x.a) * y.b) & match;
        s.bb += (static_cast<uint64_t>(x.b) * y.b) & match;
        s.ba += (static_cast<uint64_t>(x.b) * y.a) & match;
        i += target <= at;
        p += at <= target;
    }
    return s;
}

}  // namespace

uint64_t ClassicCorrelator::Correlate(std::vector<Bin>& bins) {
    for (uint64_t& s : sums_) s = 0;
    // Photons at equal times form one bin from the start.
    MergeBins(bins, 0, form_);
    int octave = 0;
    for (size_t j = 0; j < coarseLag_.size(); ++j) {
        for (; octave < octave_[j]; ++octave) MergeBins(bins, 1, form_);
        const PairSums s = form_ == Form::kBranchy
                               ? MergeBranchy(bins.data(), bins.size(), coarseLag_[j])
                               : MergeBranchFree(bins.data(), bins.size(), coarseLag_[j]);
        uint64_t* out = &sums_[4 * j];
        out[0] = s.aa;
        out[1] = s.ab;
        out[2] = s.bb;
        out[3] = s.ba;
    }
    uint64_t total = 0;
    for (uint64_t s : sums_) total += s;
    return total;
}
