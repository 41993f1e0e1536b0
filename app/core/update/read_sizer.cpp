#include "read_sizer.h"

namespace update {

void ReadSizer::Completed(std::size_t got, uint64_t micros) {
    if (micros > kSlowMicros) {
        m_request = kSmallest;
        m_fastReads = 0;
        return;
    }
    // Only a read that filled its buffer says more was ready.
    if (got < m_request || micros >= kFastMicros) {
        m_fastReads = 0;
        return;
    }
    if (++m_fastReads < kFastReadsToGrow) return;
    m_fastReads = 0;
    m_request = m_request * 2 > kLargest ? kLargest : m_request * 2;
}

}  // namespace update
