/*
 * Computes a multi-tau style correlation of binned photon counts on two channels, a and b, and
 * returns the sum of all results. The constructor assigns each lag an octave and a lag coarsened
 * to that octave. Correlate merges equal times, then for each lag first halves the time
 * resolution, merging bins, until it reaches the lag's octave, then sums the four cross products
 * of bins that lie the coarse lag apart. Form selects branching or branch-free versions of the
 * merging and matching loops, which give the same sums.
 */
#include "classic_correlator.h"

#include <cstddef>

ClassicCorrelator::ClassicCorrelator(const uint32_t* lags, int count, int pointsPerOctave,
                                     Form form)
    : sums_(static_cast<size_t>(count) * 4), form_(form) {
    for (int j = 0; j < count; ++j) {
        const int octave = j / pointsPerOctave;
        octave_.push_back(octave);
        // With 8 points per octave, lag index 10 falls in octave 1, so a lag of 20 becomes 10 at
        // the halved resolution.
        coarseLag_.push_back(lags[j] >> octave);
    }
}

namespace {

using Bins = ClassicCorrelator::Bins;

struct PairSums {
    uint64_t aa = 0, ab = 0, bb = 0, ba = 0;
};

// Shifts the bin times right by `shift` (0 or 1) and merges bins that then fall together,
// weights summed.
void MergeBins(Bins& bins, int shift, ClassicCorrelator::Form form) {
    if (bins.time.empty()) return;
    uint32_t* time = bins.time.data();
    uint32_t* a = bins.a.data();
    uint32_t* b = bins.b.data();
    const size_t n = bins.time.size();
    size_t out = 0;
    // The first bin's time is shifted alone because the loops start at index 1, comparing each
    // time with the last output bin.
    time[0] >>= shift;
    if (form == ClassicCorrelator::Form::kBranchy) {
        for (size_t i = 1; i < n; ++i) {
            const uint32_t t = time[i] >> shift;
            // Shift 1 maps times 4, 5 and 6 to 2, 2 and 3, so the first two bins merge and their a
            // and b counts add.
            if (time[out] == t) {
                a[out] += a[i];
                b[out] += b[i];
            } else {
                ++out;
                time[out] = t;
                a[out] = a[i];
                b[out] = b[i];
            }
        }
    } else {
        for (size_t i = 1; i < n; ++i) {
            const uint32_t t = time[i] >> shift;
            const uint32_t inA = a[i], inB = b[i];
            const uint32_t fresh = t != time[out];
            out += fresh;
            // A fresh bin starts from zero, a bin that continues keeps what it has.
            const uint32_t keep = fresh - 1;
            a[out] = (a[out] & keep) + inA;
            b[out] = (b[out] & keep) + inB;
            time[out] = t;
        }
    }
    // All three arrays shrink to the number of output bins, out + 1, and stay the same length.
    bins.time.resize(out + 1);
    bins.a.resize(out + 1);
    bins.b.resize(out + 1);
}

PairSums MergeBranchy(const Bins& bins, uint32_t lag) {
    const uint32_t* time = bins.time.data();
    const uint32_t* a = bins.a.data();
    const uint32_t* b = bins.b.data();
    const size_t n = bins.time.size();
    PairSums s;
    size_t p = 0;
    // p only moves forward and is not reset for each i, so the match search relies on ascending
    // times; the loop ends once p runs past the last bin.
    for (size_t i = 0; i < n && p < n; ++i) {
        // Computed in 64 bits so time plus lag cannot wrap around.
        const uint64_t target = static_cast<uint64_t>(time[i]) + lag;
        while (p < n && time[p] < target) ++p;
        if (p < n && time[p] == target) {
            s.aa += static_cast<uint64_t>(a[i]) * a[p];
            s.ab += static_cast<uint64_t>(a[i]) * b[p];
            s.bb += static_cast<uint64_t>(b[i]) * b[p];
            s.ba += static_cast<uint64_t>(b[i]) * a[p];
        }
    }
    return s;
}

// One step per comparison: the earlier side moves on (both on a match), and the
// products count only on a match. The loop's only branch is its end.
PairSums MergeBranchFree(const Bins& bins, uint32_t lag) {
    const uint32_t* time = bins.time.data();
    const uint32_t* a = bins.a.data();
    const uint32_t* b = bins.b.data();
    const size_t n = bins.time.size();
    PairSums s;
    size_t i = 0, p = 0;
    while (i < n && p < n) {
        const uint64_t target = static_cast<uint64_t>(time[i]) + lag;
        const uint64_t at = time[p];
        // 0 - 1 gives all ones on a match and 0 - 0 gives zero, so the mask keeps or drops each
        // product without a branch.
        const uint64_t match = 0 - static_cast<uint64_t>(target == at);
        const uint64_t xa = a[i], xb = b[i], ya = a[p], yb = b[p];
        s.aa += (xa * ya) & match;
        s.ab += (xa * yb) & match;
        s.bb += (xb * yb) & match;
        s.ba += (xb * ya) & match;
        // Whichever side is behind moves on; on equal values both move on.
        i += target <= at;
        p += at <= target;
    }
    return s;
}

}  // namespace

uint64_t ClassicCorrelator::Correlate(Bins& bins) {
    // Sums from an earlier call are cleared, because each lag overwrites only its own four sums.
    for (uint64_t& s : sums_) s = 0;
    // Photons at equal times form one bin from the start.
    MergeBins(bins, 0, form_);
    int octave = 0;
    for (size_t j = 0; j < coarseLag_.size(); ++j) {
        // The octave counter persists across lags and octave_ does not decrease with j, so each
        // lag only adds the halvings it still needs. The caller's bins are coarsened in place and
        // end at the last lag's resolution.
        for (; octave < octave_[j]; ++octave) MergeBins(bins, 1, form_);
        const PairSums s = form_ == Form::kBranchy ? MergeBranchy(bins, coarseLag_[j])
                                                   : MergeBranchFree(bins, coarseLag_[j]);
        uint64_t* out = &sums_[4 * j];
        out[0] = s.aa;
        out[1] = s.ab;
        out[2] = s.bb;
        out[3] = s.ba;
    }
    uint64_t total = 0;
    // The returned total adds all four sums of every lag.
    for (uint64_t s : sums_) total += s;
    return total;
}
