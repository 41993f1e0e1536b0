/*
 * Tests a stateful decoder for 32-bit records in two layouts, T2 and T3. The helpers build records
 * with bit 31 marking a special record, the channel in bits 25-30 and a stamp below it; T3 further
 * splits the stamp into dtime (bits 10-24) and a 10-bit sync count. Channel 63 specials are
 * overflows whose count adds to a running sum, and that sum is added to the times of later
 * records. Table cases feed short sequences and check only the last decoded event, while split
 * tests check that the decoder's carried state gives identical results however the stream is cut
 * into blocks.
 */
#include "event_decoder.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

// The stamp must fit in 25 bits or it spills into the channel field, and channels up to 63 keep
// bit 31 clear.
constexpr uint32_t Event(uint32_t channel, uint32_t stamp) {
    return channel << 25 | stamp;
}
constexpr uint32_t Special(uint32_t channel, uint32_t stamp) {
    return 0x80000000u | channel << 25 | stamp;
}
// dtime must fit in 15 bits and nsync in 10, or they overlap the next field.
constexpr uint32_t T3(uint32_t channel, uint32_t dtime, uint32_t nsync) {
    return channel << 25 | dtime << 10 | nsync;
}

struct Case {
    const char* name;
    EventFormat format;
    std::vector<uint32_t> records;
    EventKind lastKind;
    uint64_t lastTime;
    uint8_t lastChannel;
};

class EventDecoderCases : public ::testing::TestWithParam<Case> {};

// Only the last event is kept, so earlier records affect the result only through the decoder's
// overflow state.
TEST_P(EventDecoderCases, LastRecordDecodesAsExpected) {
    const Case& c = GetParam();
    EventDecoder decoder(c.format);
    DecodedEvent e{};
    for (uint32_t r : c.records) e = decoder.Decode(r);
    EXPECT_EQ(c.lastKind, e.kind);
    EXPECT_EQ(c.lastTime, e.time);
    EXPECT_EQ(c.lastChannel, e.channel);
    EXPECT_EQ(c.records.back(), e.record);
}

// This is one T2 overflow period, since an overflow count of 0 still adds a single period.
constexpr uint64_t k25 = 1ull << 25;

// In T2, Special(63,3) followed by Event(0,5) gives 3*2^25+5. Special(63,2) then Special(63,0)
// gives 3*2^25, because an overflow's own time includes its addition. Channels 1-15 decode as
// markers and 0 or 16 up as other, and an other record's time is just the sum without its stamp.
// In T3 the period is 1024, so count 5 gives 5120, and 0xFE000000u equals Special(63,0).
INSTANTIATE_TEST_SUITE_P(
    Layouts, EventDecoderCases,
    ::testing::Values(
        Case{"T2Plain", EventFormat::kT2, {Event(1, 0x1FFFFFF)}, EventKind::kEvent, 0x1FFFFFF, 1},
        Case{"T2OverflowCount0",
             EventFormat::kT2,
             {Special(63, 0), Event(0, 5)},
             EventKind::kEvent,
             k25 + 5,
             0},
        Case{"T2OverflowCount3",
             EventFormat::kT2,
             {Special(63, 3), Event(0, 5)},
             EventKind::kEvent,
             3 * k25 + 5,
             0},
        Case{"T2OverflowRecordItself",
             EventFormat::kT2,
             {Special(63, 2), Special(63, 0)},
             EventKind::kOverflow,
             3 * k25,
             63},
        Case{"T2Marker",
             EventFormat::kT2,
             {Special(63, 1), Special(0x9, 77)},
             EventKind::kMarker,
             k25 + 77,
             9},
        Case{"T2MarkerAllFour", EventFormat::kT2, {Special(15, 1)}, EventKind::kMarker, 1, 15},
        Case{"T2SpecialChannel0IsOther",
             EventFormat::kT2,
             {Special(0, 12)},
             EventKind::kOther,
             0,
             0},
        Case{"T2SpecialChannel16IsOther",
             EventFormat::kT2,
             {Special(63, 0), Special(16, 3)},
             EventKind::kOther,
             k25,
             16},
        Case{"T2HighChannelField", EventFormat::kT2, {Event(62, 9)}, EventKind::kEvent, 9, 62},
        Case{"T3Plain", EventFormat::kT3, {T3(1, 0x7FFF, 1023)}, EventKind::kEvent, 1023, 1},
        Case{"T3OverflowCount0",
             EventFormat::kT3,
             {0xFE000000u, T3(0, 4, 7)},
             EventKind::kEvent,
             1024 + 7,
             0},
        Case{"T3OverflowCount5",
             EventFormat::kT3,
             {Special(63, 5), T3(0, 4, 7)},
             EventKind::kEvent,
             5120 + 7,
             0},
        // In T3 an overflow's count sits in bits 0-9 only; the dtime bits do not count.
        Case{"T3OverflowIgnoresDtimeBits",
             EventFormat::kT3,
             {Special(63, 0x7FFF << 10 | 2)},
             EventKind::kOverflow,
             2048,
             63},
        Case{"T3Marker",
             EventFormat::kT3,
             {Special(63, 1), Special(4, 100)},
             EventKind::kMarker,
             1124,
             4},
        Case{"T3OtherSpecial", EventFormat::kT3, {Special(40, 1)}, EventKind::kOther, 0, 40}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

// dtime is filled only in T3, so the same word decoded as T2 yields dtime 0.
TEST(EventDecoder, T3EventCarriesDtime) {
    EventDecoder decoder(EventFormat::kT3);
    const DecodedEvent e = decoder.Decode(T3(2, 0x1234, 17));
    EXPECT_EQ(0x1234, e.dtime);
    EXPECT_EQ(17u, e.time);
    EXPECT_EQ(2, e.channel);
    EventDecoder t2(EventFormat::kT2);
    EXPECT_EQ(0, t2.Decode(T3(2, 0x1234, 17)).dtime);
}

// 200*(2^25-1)*2^25 is about 2.25e17, which still fits in 64 bits. Reset clears the sum, so the
// next event's time is its bare stamp.
TEST(EventDecoder, OverflowSumDoesNotWrapIn64Bits) {
    EventDecoder decoder(EventFormat::kT2);
    constexpr int kRecords = 200;  // 200 x (2^25 - 1) x 2^25 is far above 2^32
    for (int i = 0; i < kRecords; ++i) decoder.Decode(Special(63, 0x1FFFFFF));
    const DecodedEvent e = decoder.Decode(Event(0, 1));
    EXPECT_EQ(uint64_t{kRecords} * 0x1FFFFFF * k25 + 1, e.time);
    decoder.Reset();
    EXPECT_EQ(0u, decoder.OverflowSum());
    EXPECT_EQ(1u, decoder.Decode(Event(0, 1)).time);
}

// A random stream with every kind of record.
std::vector<uint32_t> RandomStream(size_t count, uint32_t seed) {
    // A fixed seed makes the stream the same on every run.
    std::mt19937 rng(seed);
    std::vector<uint32_t> out;
    for (size_t i = 0; i < count; ++i) {
        // Of the records, 6 in 10 are events on channels 0-3 and 2 in 10 are overflows, with count
        // 0 about a third of the time and 0-49 otherwise. One in 10 is a marker on channels 1-15,
        // and one in 10 is another special on channels 16-62.
        const uint32_t pick = rng() % 10;
        const uint32_t stamp = rng() & 0x1FFFFFFu;
        if (pick < 6)
            out.push_back(Event(rng() % 4, stamp));
        else if (pick < 8)
            out.push_back(Special(63, rng() % 3 == 0 ? 0 : rng() % 50));
        else if (pick < 9)
            out.push_back(Special(1 + rng() % 15, stamp));
        else
            out.push_back(Special(16 + rng() % 47, stamp));
    }
    return out;
}

bool SameEvent(const DecodedEvent& a, const DecodedEvent& b) {
    return a.kind == b.kind && a.channel == b.channel && a.dtime == b.dtime && a.time == b.time &&
           a.record == b.record;
}

class EventDecoderSplit : public ::testing::TestWithParam<EventFormat> {};

// The whole stream is decoded once as the reference, and DecodeInto must report every record
// written.
TEST_P(EventDecoderSplit, EverySplitDecodesTheSame) {
    const EventFormat format = GetParam();
    const std::vector<uint32_t> stream = RandomStream(300, 7);
    std::vector<DecodedEvent> whole(stream.size());
    EventDecoder reference(format);
    ASSERT_EQ(stream.size(), reference.DecodeInto(stream.data(), stream.size(), whole.data()));

    // Two pieces, split at every position (including the empty first and last piece).
    for (size_t cut = 0; cut <= stream.size(); ++cut) {
        // A fresh decoder for each cut means overflow state can carry only across the two pieces.
        EventDecoder decoder(format);
        std::vector<DecodedEvent> parts(stream.size());
        decoder.DecodeInto(stream.data(), cut, parts.data());
        decoder.DecodeInto(stream.data() + cut, stream.size() - cut, parts.data() + cut);
        for (size_t i = 0; i < stream.size(); ++i)
            ASSERT_TRUE(SameEvent(whole[i], parts[i])) << "cut " << cut << " record " << i;
        EXPECT_EQ(reference.OverflowSum(), decoder.OverflowSum());
    }
    // Many pieces of random sizes, through the sink interface.
    std::mt19937 rng(11);
    // Block sizes run from 0 to 16, so empty blocks are exercised too. The sink is called once per
    // record in order, which lets the index track the position in the stream.
    for (int round = 0; round < 20; ++round) {
        EventDecoder decoder(format);
        size_t pos = 0, index = 0;
        while (pos < stream.size()) {
            // The min keeps the final block inside the stream.
            const size_t n = std::min<size_t>(rng() % 17, stream.size() - pos);
            decoder.DecodeBlock(stream.data() + pos, n, [&](const DecodedEvent& e) {
                ASSERT_TRUE(SameEvent(whole[index], e)) << "record " << index;
                ++index;
            });
            pos += n;
        }
        EXPECT_EQ(stream.size(), index);
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, EventDecoderSplit,
                         ::testing::Values(EventFormat::kT2, EventFormat::kT3));

}  // namespace
