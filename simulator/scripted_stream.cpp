/*
 * Hands out a test's records in order through one cursor, delivered_, which counts records since
 * the run began. With loop_ set, the cursor wraps modulo the record count. Generate paces delivery
 * by rate_, carrying the fractional credit_ between calls, while Fill takes as many records as it
 * is asked for. Both paths go through TakeLocked under mutex_. BeginRun and SetRecords restart the
 * cursor.
 */
#include "scripted_stream.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace sim {

ScriptedStream::ScriptedStream(std::vector<uint32_t> records) : records_(std::move(records)) {}

void ScriptedStream::SetRecords(std::vector<uint32_t> records) {
    std::lock_guard<std::mutex> lock(mutex_);
    records_ = std::move(records);
    delivered_ = 0;
}

void ScriptedStream::SetRate(double recordsPerSecond) {
    std::lock_guard<std::mutex> lock(mutex_);
    rate_ = recordsPerSecond;
}

void ScriptedStream::SetLoop(bool loop) {
    std::lock_guard<std::mutex> lock(mutex_);
    loop_ = loop;
}

void ScriptedStream::SetSignalRates(const SignalRates& rates) {
    std::lock_guard<std::mutex> lock(mutex_);
    rates_ = rates;
}

uint64_t ScriptedStream::Delivered() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return delivered_;
}

SignalRates ScriptedStream::Rates() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return rates_;
}

void ScriptedStream::BeginRun(const RunContext&) {
    StartStream();
    std::lock_guard<std::mutex> lock(mutex_);
    delivered_ = 0;
    credit_ = 0;
}

// Copies up to `wanted` of the next records (out may be null: count only).
size_t ScriptedStream::TakeLocked(size_t wanted, uint32_t* out) {
    if (records_.empty()) return 0;
    size_t done = 0;
    while (done < wanted) {
        const uint64_t total = records_.size();
        // Without looping, the take stops at the script's end and may return fewer records than
        // wanted.
        if (!loop_ && delivered_ >= total) break;
        // With 3 records and delivered_ 7, pos is 1, so at most 2 records are copied before the
        // next pass wraps to 0.
        const size_t pos = static_cast<size_t>(delivered_ % total);
        const size_t n = std::min<size_t>(wanted - done, records_.size() - pos);
        if (out != nullptr) std::memcpy(out + done, records_.data() + pos, n * sizeof(uint32_t));
        done += n;
        delivered_ += n;
    }
    return done;
}

void ScriptedStream::Generate(double durationNs, std::vector<uint32_t>& out) {
    std::lock_guard<std::mutex> lock(mutex_);
    // This is an effectively unlimited count. With rate 0 and no loop, the clamp below trims it to
    // what is left, so the rest of the script comes out at once.
    size_t wanted = std::numeric_limits<size_t>::max() / 8;
    if (rate_ > 0) {
        // At 2e6 records/s, 1250 ns earns 2.5: two records go out and 0.5 is carried, so the next
        // 1250 ns yields 3.
        credit_ += durationNs * 1e-9 * rate_;
        wanted = static_cast<size_t>(credit_);
        credit_ -= static_cast<double>(wanted);
    } else if (loop_) {
        return;  // an endless script needs a rate to be timed
    }
    if (!loop_) {
        const uint64_t left = delivered_ < records_.size() ? records_.size() - delivered_ : 0;
        wanted = static_cast<size_t>(std::min<uint64_t>(wanted, left));
    }
    const size_t start = out.size();
    // The buffer is grown to the full request, then shrunk to what TakeLocked actually copied;
    // this is 0 when there are no records.
    out.resize(start + wanted);
    out.resize(start + TakeLocked(wanted, out.data() + start));
}

size_t ScriptedStream::Fill(uint32_t* out, size_t maxRecords) {
    std::lock_guard<std::mutex> lock(mutex_);
    return TakeLocked(maxRecords, out);
}

}  // namespace sim
