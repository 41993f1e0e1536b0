/*
 * Serves the streamed reads of a source from its timed Generate. Stream hands out records from a
 * buffer that is refilled one step (at most 0.1 ms of counting time) at a time, SkipTo makes and
 * throws away records up to a time, and StreamedNs and RecordsPerNs report progress. All of these
 * share one mutex-guarded state, which StartStream resets when a run begins.
 */
#include "event_source.h"

#include <algorithm>
#include <cstring>

namespace sim {

void EventSource::StartStream() {
    std::lock_guard<std::mutex> lock(streamMutex_);
    streamBuffer_.clear();
    streamPos_ = 0;
    streamNs_ = 0;
    streamRecords_ = 0;
}

// Records already buffered go out first; a new step is made only once the buffer is drained.
size_t EventSource::Stream(double untilNs, uint32_t* out, size_t maxRecords) {
    std::lock_guard<std::mutex> lock(streamMutex_);
    size_t done = 0;
    while (done < maxRecords) {
        if (streamPos_ < streamBuffer_.size()) {
            const size_t n = std::min(maxRecords - done, streamBuffer_.size() - streamPos_);
            std::memcpy(out + done, streamBuffer_.data() + streamPos_, n * sizeof(uint32_t));
            streamPos_ += n;
            done += n;
            continue;
        }
        // If maxRecords fills first, the rest stays buffered for the next call.
        if (streamNs_ >= untilNs) break;
        streamBuffer_.clear();
        streamPos_ = 0;
        // For example, untilNs 250000 from 0 makes steps of 100000, 100000 and 50000.
        const double step = std::min(kStepNs, untilNs - streamNs_);
        Generate(step, streamBuffer_);
        streamNs_ += step;
    }
    streamRecords_ += done;
    return done;
}

void EventSource::SkipTo(double ns) {
    std::lock_guard<std::mutex> lock(streamMutex_);
    // Records made but not yet handed out are lost as well.
    streamBuffer_.clear();
    streamPos_ = 0;
    std::vector<uint32_t> dropped;
    while (streamNs_ < ns) {  // a timed source has no cheaper way past its records
        const double step = std::min(kStepNs, ns - streamNs_);
        dropped.clear();
        Generate(step, dropped);
        streamNs_ += step;
    }
}

double EventSource::StreamedNs() const {
    std::lock_guard<std::mutex> lock(streamMutex_);
    return streamNs_;
}

double EventSource::RecordsPerNs() const {
    std::lock_guard<std::mutex> lock(streamMutex_);
    // With nothing streamed yet, this reports 1e-3 per ns.
    if (streamNs_ <= 0 || streamRecords_ == 0) return 1e-3;  // 1 M/s until it is known
    return static_cast<double>(streamRecords_) / streamNs_;
}

}  // namespace sim
