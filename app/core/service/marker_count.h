#pragma once
// The marker service test's count over one block of T2 records: a special record with
// channel field 1 to 15 counts every marker whose bit is set in the field (bit 0 marker
// 1 ... bit 3 marker 4); an ordinary record whose channel is above the number of input
// channels ends the block.

#include <cstddef>
#include <cstdint>

namespace service {

void CountMarkers(const uint32_t* records, size_t count, int inputChannels, int markers[4]);

}  // namespace service
