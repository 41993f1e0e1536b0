#pragma once
// The peer of the correlator benchmark: the classic coarsened arrival-time correlator.
// Photons are merged into bins that double in width from one octave to the next (their
// weights summed), and each lag of an octave is one two-pointer merge of the binned
// stream with itself shifted by the lag. It counts a slightly different quantity than the
// engine (pairs by coarse bin rather than by exact lag window), but does the same job on
// the same lag grid: four correlation functions of two groups, 152 lags at P = 8.
//
// Two forms of the same merges, with identical sums: the textbook one, whose inner loop
// branches on every comparison of times (the branches are as random as the photons), and
// the branch-free one, which advances both positions by the outcomes of the comparisons
// and adds the products under a mask. On dense streams the branch-free one is much the
// faster, on sparse ones (predictable branches) the branchy one; the benchmark measures
// against the faster of the two. The bins are kept as separate arrays of times and of
// weights, as a competent implementation keeps them: the merges read the times of every
// bin they pass but the weights only where times match, so the times pack densely.

#include <cstddef>
#include <cstdint>
#include <vector>

class ClassicCorrelator {
  public:
    // The bins, ascending in time, as three arrays of one length.
    struct Bins {
        std::vector<uint32_t> time;  // in the octave's bin units
        std::vector<uint32_t> a, b;  // photons of group A and of group B in the bin
        void clear() {
            time.clear();
            a.clear();
            b.clear();
        }
        void reserve(size_t n) {
            time.reserve(n);
            a.reserve(n);
            b.reserve(n);
        }
        void push_back(uint32_t t, uint32_t inA, uint32_t inB) {
            time.push_back(t);
            a.push_back(inA);
            b.push_back(inB);
        }
    };
    enum class Form { kBranchy, kBranchFree };

    // lags: the engine's grid (correlator units), points per octave P.
    ClassicCorrelator(const uint32_t* lags, int count, int pointsPerOctave,
                      Form form = Form::kBranchFree);

    // Correlates the photons (ascending correlator times, groups as weights) and returns
    // the sum of all products, so that nothing is optimised away.
    uint64_t Correlate(Bins& photons);

    // Per lag: pairs A-A, A-B, B-B, B-A.
    const std::vector<uint64_t>& Sums() const { return sums_; }

  private:
    std::vector<uint32_t> coarseLag_;  // lag in its octave's bin units
    std::vector<int> octave_;          // octave of each lag
    std::vector<uint64_t> sums_;
    Form form_;
};
