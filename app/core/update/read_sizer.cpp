#include "read_sizer.h"

namespace update {

void ReadSizer::Completed(std::size_t got, uint64_t micros) {
    if (micros > kShrinkAboveMicros) {
        m_request = m_request / 2 < kSmallest ? kSmallest : m_request / 2;
    } else if (got >= m_request && micros < kGrowBelowMicros) {
        // Only a read that filled its buffer says more was ready.
        m_request = m_request * 2 > kLargest ? kLargest : m_request * 2;
    }
}

}  // namespace update
