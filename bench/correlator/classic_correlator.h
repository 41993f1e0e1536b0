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
// against the faster of the two.

#include <cstdint>
#include <vector>

class ClassicCorrelator {
  public:
    struct Bin {
        uint32_t time;  // in the octave's bin units
        uint32_t a, b;  // photons of group A and of group B in the bin
    };
    enum class Form { kBranchy, kBranchFree };

    // lags: the engine's grid (correlator units), points per octave P.
    ClassicCorrelator(const uint32_t* lags, int count, int pointsPerOctave,
                      Form form = Form::kBranchFree);

    // Correlates the photons (ascending correlator times, groups as weights) and returns
    // the sum of all products, so that nothing is optimised away.
    uint64_t Correlate(std::vector<Bin>& photons);

    // Per lag: pairs A-A, A-B, B-B, B-A.
    const std::vector<uint64_t>& Sums() const { return sums_; }

  private:
    std::vector<uint32_t> coarseLag_;  // lag in its octave's bin units
    std::vector<int> octave_;          // octave of each lag
    std::vector<uint64_t> sums_;
    Form form_;
};
