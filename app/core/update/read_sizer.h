#pragma once
// How much the download loop asks of one read.
//
// A WinINet read returns only when its whole buffer is filled (or the data ends), and
// the loop sees Cancel only between reads. Each read also costs a fixed round of work
// in the internet layer, so small reads cap a fast line well below its speed. The
// sizer starts at the smallest block and doubles the request after a run of reads
// that all filled their buffer quickly, up to the largest block; one slow read drops
// it back to the smallest. A short burst (say, what a server had buffered) therefore
// never grows the reads, and on a slow line they stay small enough that Cancel is
// seen soon.

#include <cstddef>
#include <cstdint>

namespace update {

class ReadSizer {
  public:
    static constexpr std::size_t kSmallest = 65534;
    // Larger reads are no faster: the internet layer takes a megabyte at a time best.
    static constexpr std::size_t kLargest = 1u << 20;
    // This many full reads in a row, each quicker than kFastMicros, double the request.
    static constexpr int kFastReadsToGrow = 4;
    static constexpr uint64_t kFastMicros = 20000;
    // A read slower than this drops the request to the smallest block.
    static constexpr uint64_t kSlowMicros = 100000;

    std::size_t Request() const { return m_request; }
    // Tells the sizer how the last read went: bytes it returned and its duration.
    void Completed(std::size_t got, uint64_t micros);

  private:
    std::size_t m_request = kSmallest;
    int m_fastReads = 0;
};

}  // namespace update
