#pragma once
// A T2 stream of Poisson light for the recording benchmarks: photons at random on inputs
// 1 and 2 (channel fields 0 and 1) at a given rate, in whole tag periods with their
// overflow records, so that a paced device can play the cycle again and again without a
// jump in time.
#include <cstdint>
#include <vector>

namespace recbench {

// At least 4 M records (some 50 ms at 85 M records/s) and at least 8 tag periods of 5 ps
// tags; `recordsPerSecond` counts the overflow records too.
std::vector<uint32_t> PoissonT2Cycle(double recordsPerSecond, uint64_t seed = 11);

}  // namespace recbench
