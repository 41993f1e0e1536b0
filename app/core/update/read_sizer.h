#pragma once
// How much the download loop asks of one read.
//
// A WinINet read returns only when its whole buffer is filled (or the data ends), and
// the loop sees Cancel only between reads. Each read also costs a fixed round of work
// in the internet layer, so small reads cap a fast line well below its speed. The
// sizer starts at the smallest block and doubles the request while reads complete
// quickly, up to the largest block; a read that took long halves it again. On a fast
// line the reads grow to the largest block, on a slow one they stay small enough that
// Cancel is seen within a fraction of a second.

#include <cstddef>
#include <cstdint>

namespace update {

class ReadSizer {
  public:
    static constexpr std::size_t kSmallest = 65534;
    // Larger reads are no faster: the internet layer takes a megabyte at a time best.
    static constexpr std::size_t kLargest = 1u << 20;
    // A full read quicker than this lets the next one be twice as large ...
    static constexpr uint64_t kGrowBelowMicros = 20000;
    // ... and one slower than this makes the next one half as large.
    static constexpr uint64_t kShrinkAboveMicros = 100000;

    std::size_t Request() const { return m_request; }
    // Tells the sizer how the last read went: bytes it returned and its duration.
    void Completed(std::size_t got, uint64_t micros);

  private:
    std::size_t m_request = kSmallest;
};

}  // namespace update
