// The histogramming thread's binning loop on hand-made blocks.
#include "histo_binning.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

class BinningTest : public ::testing::Test {
  protected:
    BinResult Bin(const std::vector<uint32_t>& records, bool stop = false, uint32_t count = 0) {
        std::vector<uint8_t> bytes(records.size() * 4 + 1);
        std::memcpy(bytes.data() + 1, records.data(), records.size() * 4);  // unaligned
        return BinRecords(hist.data(), bytes.data() + 1, records.size(), stop, count);
    }
    uint32_t& At(int channel, int bin) {
        return hist[static_cast<size_t>(channel) * MAXHISTLEN + bin];
    }
    std::vector<uint32_t> hist = std::vector<uint32_t>(2 * MAXHISTLEN);
};

TEST_F(BinningTest, ChannelBinAndSkippedRecords) {
    const BinResult r = Bin({0x20000400u, 0x20000400u, 0x00000000u, 0x1FFFFC00u, 0x400003FFu,
                             0x80000400u, 0xC0000400u, 0x000003FFu});
    EXPECT_EQ(r.binned, 8u);
    EXPECT_FALSE(r.overflow);
    EXPECT_EQ(hist[524289], 2u);  // channel 1, bin 1
    EXPECT_EQ(At(0, 0), 2u);      // bits 0-9 do not matter
    EXPECT_EQ(At(0, 524287), 1u);
    EXPECT_EQ(At(0, 1), 0u);  // bit 30 alone, bit 31, both: not binned
}

TEST_F(BinningTest, CountsSaturate) {
    At(0, 5) = 0xFFFFFFFEu;
    Bin({5u << 10, 5u << 10, 5u << 10});
    EXPECT_EQ(At(0, 5), 0xFFFFFFFFu);
}

TEST_F(BinningTest, StopCountEndsTheBlock) {
    At(1, 7) = 9;
    const BinResult r = Bin({0x20001C00u, 0x20001C00u, 0x20001C00u, 0x400u}, true, 11);
    EXPECT_TRUE(r.overflow);
    EXPECT_EQ(r.binned, 2u);
    EXPECT_EQ(At(1, 7), 11u);
    EXPECT_EQ(At(0, 1), 0u);
    // Saturated counts still compare: a stop count of 0xFFFFFFFF is reached.
    At(0, 3) = 0xFFFFFFFFu;
    EXPECT_TRUE(Bin({3u << 10}, true, 0xFFFFFFFFu).overflow);
    EXPECT_FALSE(Bin({4u << 10}, false, 1).overflow);  // off: never stops
}

}  // namespace
