/*
 * Tests CountMarkers, which adds to four marker counters from a block of records. A special record
 * (top bit set) whose channel field lies in 1 to 15 adds one to marker i for each of its bits 0 to
 * 3 that is set. Channel 0 and channel 63 add nothing. Ordinary records are skipped unless their
 * channel is above the input count passed in, which ends the block.
 */
#include "marker_count.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using service::CountMarkers;

// Bit 31 marks a special record, the channel sits from bit 25 up and the time fills the low bits.
uint32_t Special(uint32_t channel, uint32_t time = 0) {
    return 0x80000000u | channel << 25 | time;
}
uint32_t Ordinary(uint32_t channel, uint32_t time = 0) {
    return channel << 25 | time;
}

TEST(MarkerCount, FieldBitsCountTheirMarkers) {
    struct Case {
        const char* what;
        std::vector<uint32_t> records;
        std::vector<int> expected;
    };
    const std::vector<Case> cases = {
        {"field 0x05: markers 1 and 3", {Special(5)}, {1, 0, 1, 0}},
        {"field 15: all four", {Special(15, 77)}, {1, 1, 1, 1}},
        {"overflow 63 counts nothing", {Special(63)}, {0, 0, 0, 0}},
        {"special channel 0 counts nothing", {Special(0)}, {0, 0, 0, 0}},
        {"ordinary records are skipped", {Ordinary(0), Special(2), Ordinary(2)}, {0, 1, 0, 0}},
        {"an ordinary channel above the inputs ends the block",
         {Special(1), Ordinary(3), Special(8)},
         {1, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        int markers[4] = {0, 0, 0, 0};
        CountMarkers(c.records.data(), c.records.size(), 2, markers);
        EXPECT_EQ(c.expected, std::vector<int>(markers, markers + 4));
    }
}

// Counts are added to what the array holds, not reset: 4 plus two Special(8) records gives 6 for
// marker 3.
TEST(MarkerCount, CountsAddUpOverBlocks) {
    int markers[4] = {1, 2, 3, 4};
    const uint32_t block[] = {Special(8), Special(8)};
    CountMarkers(block, 2, 2, markers);
    EXPECT_EQ(6, markers[3]);
    // A null block with a non-zero length adds nothing.
    CountMarkers(nullptr, 5, 2, markers);
    EXPECT_EQ(1, markers[0]);
}

}  // namespace
