#pragma once
// The hot loop of the histogramming thread: sorts a block of histogramming-mode event
// records into the host histogram. Bit 31, or bit 30 alone, marks a record that is not
// binned; bit 29 is the channel and bits 10-28 the bin, so the count index is
// ((record >> 29) & 3) x MAXHISTLEN + bin. Counts saturate at 0xFFFFFFFF.
//
// Kept free of per-record work beyond the skip test: no division, the saturation is
// branch-free, and the stop-count comparison lives in a separate loop that only runs
// when stop-on-overflow is on.

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "ts770lib.h"

struct BinResult {
    size_t binned;  // records looked at (all of them unless the stop count was reached)
    bool overflow;  // a count reached the stop count; the records after it were left
};

namespace histo_detail {

inline uint32_t LoadRecord(const uint8_t* p) {
    uint32_t r;
    std::memcpy(&r, p, sizeof r);  // the bulk buffer is bytes; this compiles to one load
    return r;
}

inline size_t CountIndex(uint32_t record) {
    return static_cast<size_t>((record >> 29) & 3u) * MAXHISTLEN + ((record >> 10) & 0x7FFFFu);
}

inline uint32_t SaturatingIncrement(uint32_t count) {
    return count + (count != 0xFFFFFFFFu ? 1u : 0u);
}

}  // namespace histo_detail

// `histogram` holds MAXINPCHAN x MAXHISTLEN counts; `records` `count` 4-byte records.
inline BinResult BinRecords(uint32_t* histogram, const uint8_t* records, size_t count,
                            bool stopOnOverflow, uint32_t stopCount) {
    using namespace histo_detail;
    constexpr uint32_t kSkipBits = 0xC0000000u;
    if (!stopOnOverflow) {
        for (size_t i = 0; i < count; ++i) {
            const uint32_t r = LoadRecord(records + 4 * i);
            if (r & kSkipBits) continue;
            uint32_t* c = histogram + CountIndex(r);
            *c = SaturatingIncrement(*c);
        }
        return {count, false};
    }
    for (size_t i = 0; i < count; ++i) {
        const uint32_t r = LoadRecord(records + 4 * i);
        if (r & kSkipBits) continue;
        uint32_t* c = histogram + CountIndex(r);
        const uint32_t v = SaturatingIncrement(*c);
        *c = v;
        if (v >= stopCount) return {i + 1, true};
    }
    return {count, false};
}
