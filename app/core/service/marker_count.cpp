/*
 * Adds the marker counts of one record block to the caller's four totals, which it never resets.
 */
#include "marker_count.h"

namespace service {

void CountMarkers(const uint32_t* records, size_t count, int inputChannels, int markers[4]) {
    if (records == nullptr || markers == nullptr) return;
    for (size_t i = 0; i < count; ++i) {
        const uint32_t record = records[i];
        // Bits 25..30 hold the channel field and bit 31 marks a special record; a special record
        // with field 5 adds to markers 1 and 3.
        const int channel = static_cast<int>((record >> 25) & 0x3F);
        if ((record & 0x80000000u) == 0) {
            if (channel > inputChannels) return;
            continue;
        }
        if (channel < 1 || channel > 15) continue;
        for (int bit = 0; bit < 4; ++bit) {
            if (channel & (1 << bit)) ++markers[bit];
        }
    }
}

}  // namespace service
