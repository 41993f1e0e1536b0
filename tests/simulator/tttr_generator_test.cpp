// The simulated instrument's time-tagged record path: T2/T3 layouts and times, markers
// with enables, edges and hold-off, overflow compression, the event filter against a
// brute-force reference, the rate registers, full-speed blocks and scripted streams.

#include "tttr_generator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "event_decoder.h"
#include "mode_source.h"
#include "scripted_stream.h"
#include "tttr_control.h"

namespace {

// One tick is 5 ps, and a T2 overflow comes every 2^25 ticks.
constexpr double kBasePs = 5.0;
constexpr uint64_t kT2Period = 1ull << 25;
constexpr double kT2PeriodNs = kT2Period * kBasePs / 1000.0;  // 167,772.16 ns

struct Decoded {
    EventKind kind;
    uint8_t channel;
    uint64_t time;
    uint16_t dtime;
    // Equality compares all four fields, so in T3 the dtime has to match as well.
    bool operator==(const Decoded& o) const {
        return kind == o.kind && channel == o.channel && time == o.time && dtime == o.dtime;
    }
};

// Events and markers of a stream (overflows folded into the times).
std::vector<Decoded> DecodeEvents(EventFormat format, const std::vector<uint32_t>& records) {
    EventDecoder decoder(format);
    std::vector<Decoded> out;
    decoder.DecodeBlock(records.data(), records.size(), [&](const DecodedEvent& e) {
        if (e.kind == EventKind::kEvent || e.kind == EventKind::kMarker) {
            out.push_back({e.kind, e.channel, e.time, e.dtime});
        }
    });
    return out;
}

class TttrGeneratorTest : public ::testing::Test {
  protected:
    void SetUp() override { control = sim::InstallTttr(inst); }

    // Mode code 2 is T2 and 3 is T3 in these tests, always with two inputs at 5 ps.
    sim::RunContext Run(int modeCode, int binning = 0, int divCode = 1) const {
        sim::RunContext run;
        run.modeCode = modeCode;
        run.baseResolutionPs = kBasePs;
        run.channels = 2;
        run.settings.binning = binning;
        run.settings.syncDivCode = divCode;
        return run;
    }

    // Packs the marker command with the hold-off in the low bits, enables from bit 8 and edges
    // from bit 12. Markers(0xF, 0x5, 20) sends 0x14 | 0xF00 | 0x5000 = 0x5F14.
    void Markers(uint8_t enables, uint8_t edges, int holdoff) {
        control->MarkerCommand(static_cast<uint32_t>(holdoff) |
                               (static_cast<uint32_t>(edges) << 12) |
                               (static_cast<uint32_t>(enables) << 8));
    }

    // Sends the filter settings as commands tagged in the top 4 bits: enable, range, match with
    // inverse in bit 3, bit 8 of the masks, and their low 4 bits. The final 0xF command applies
    // them, and the settings take effect only then.
    void Filter(bool enable, uint32_t range, int match, bool inverse, uint32_t use, uint32_t pass) {
        control->FilterCommand(0x10000000u | (enable ? 1u : 0u));
        control->FilterCommand(0x20000000u | range);
        control->FilterCommand(0x30000000u | (inverse ? 8u : 0u) | static_cast<uint32_t>(match));
        // Only bits 0 to 3 and bit 8 of the masks are sent. Bit 8 of use goes to bit 0 and bit 8
        // of pass to bit 1.
        control->FilterCommand(0x40000000u | ((pass >> 8) & 1) << 1 | ((use >> 8) & 1));
        control->FilterCommand(0x50000000u | (pass & 0xF) << 4 | (use & 0xF));
        control->FilterCommand(0xF0000000u);
    }

    std::vector<uint32_t> Generate(sim::TttrGenerator& gen, const sim::RunContext& run, double ns,
                                   int pieces = 1) {
        // BeginRun restarts the run, so each call yields the same stream from its start. pieces
        // splits ns into equal steps.
        gen.BeginRun(run);
        std::vector<uint32_t> out;
        for (int i = 0; i < pieces; ++i) gen.Generate(ns / pieces, out);
        return out;
    }

    sim::Instrument inst;
    std::shared_ptr<sim::TttrControl> control;
};

// --- splits ------------------------------------------------------------------------------

struct SplitCase {
    const char* name;
    int modeCode, binning, divCode, holdMs;
    bool filter, syncRecorded;
};

class TttrSplits : public TttrGeneratorTest, public ::testing::WithParamInterface<SplitCase> {};

TEST_P(TttrSplits, AnySplitOfTheCountingTimeGivesTheSameRecords) {
    const SplitCase& c = GetParam();
    // All four markers are enabled, with edge bits 0x5 and a hold-off of 20, which is 2 us.
    Markers(0xF, 0x5, 20);
    control->WriteHoldTime(static_cast<uint32_t>(c.holdMs));
    if (c.filter) Filter(true, 2000, 1, false, 0x103, 0x000);
    if (c.syncRecorded) {
        const uint8_t word[4] = {0, 1, 0, 0};  // channel enable, selector 0 (sync), on
        inst.ControlOut(0xE3, 0x25C, 0, word, 4);
    }
    sim::TttrGeneratorOptions o;
    o.syncHz = 2e6;
    o.channelHz[0] = 300e3;
    o.channelHz[1] = 150e3;
    o.markerHz[0] = 20e3;
    o.markerHz[3] = 5e3;
    o.markerPulses = {{1, 1000.0}, {2, 1000.0}, {1, 30000.0}};
    sim::TttrGenerator gen(control, o);
    const sim::RunContext run = Run(c.modeCode, c.binning, c.divCode);
    const double total = 2e6;  // 2 ms
    const std::vector<uint32_t> whole = Generate(gen, run, total);
    ASSERT_GT(whole.size(), 100u);
    std::mt19937 rng(5);
    for (int round = 0; round < 4; ++round) {
        gen.BeginRun(run);
        std::vector<uint32_t> parts;
        double done = 0;
        while (done < total) {
            // Steps run from 1 to 200001 ns, cut to what is left. The rng carries over between
            // rounds, so each round gets a different split.
            const double step = std::min(total - done, 1.0 + static_cast<double>(rng() % 200000));
            gen.Generate(step, parts);
            done += step;
        }
        ASSERT_EQ(whole, parts) << "round " << round;
    }
}

// Each configuration adds one of: the filter, sync records, binning with a divider, or an extreme
// hold time.
INSTANTIATE_TEST_SUITE_P(Configs, TttrSplits,
                         ::testing::Values(SplitCase{"T2", 2, 0, 1, 2, false, false},
                                           SplitCase{"T2FilterSyncHold0", 2, 0, 1, 0, true, true},
                                           SplitCase{"T3Binning2Div4", 3, 2, 3, 1, false, false},
                                           SplitCase{"T3FilterHold255", 3, 0, 1, 255, true, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// --- markers ---------------------------------------------------------------------------

struct MarkerCase {
    const char* name;
    uint8_t enables, edges;
    int holdoff;  // units of 100 ns
    std::vector<sim::MarkerPulse> pulses;
    std::vector<std::pair<uint8_t, double>> expected;  // marker bits, time in ns
};

class TttrMarkers : public TttrGeneratorTest, public ::testing::WithParamInterface<MarkerCase> {};

TEST_P(TttrMarkers, TimesBitsEdgesAndHoldoff) {
    const MarkerCase& c = GetParam();
    Markers(c.enables, c.edges, c.holdoff);
    sim::TttrGeneratorOptions o;
    o.channelHz[0] = o.channelHz[1] = 0;
    o.markerWidthNs = 40;
    o.markerPulses = c.pulses;
    sim::TttrGenerator gen(control, o);
    // 1 ms of T2 with no photons and no sync records, so only markers decode.
    const auto events = DecodeEvents(EventFormat::kT2, Generate(gen, Run(2), 1e6));
    ASSERT_EQ(c.expected.size(), events.size());
    for (size_t i = 0; i < events.size(); ++i) {
        EXPECT_EQ(EventKind::kMarker, events[i].kind);
        EXPECT_EQ(c.expected[i].first, events[i].channel) << i;
        // Expected times are turned into 5 ps ticks, so 100 ns is 20000.
        EXPECT_EQ(static_cast<uint64_t>(c.expected[i].second * 1000 / kBasePs), events[i].time)
            << i;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, TttrMarkers,
    ::testing::Values(
        MarkerCase{"RisingAll",
                   0xF,
                   0xF,
                   0,
                   {{0, 100}, {3, 200}, {1, 400000}},
                   {{1, 100}, {8, 200}, {2, 400000}}},
        MarkerCase{"FallingEdgeOfMarker2", 0xF, 0xD, 0, {{1, 100}, {0, 500}}, {{2, 140}, {1, 500}}},
        MarkerCase{"DisabledMarker3Absent", 0xB, 0xF, 0, {{2, 100}, {0, 300}}, {{1, 300}}},
        MarkerCase{"CoincidentMarkersShareARecord", 0xF, 0xF, 0, {{0, 700}, {2, 700}}, {{5, 700}}},
        MarkerCase{"HoldoffSuppressesOnItsLineOnly",
                   0xF,
                   0xF,
                   10,
                   {{0, 100}, {0, 1099}, {1, 1000}, {0, 1100}, {0, 1500}},
                   {{1, 100}, {2, 1000}, {1, 1100}}},
        MarkerCase{"AcrossOverflows",
                   0x1,
                   0xF,
                   0,
                   {{0, 3 * kT2PeriodNs + 1}},
                   {{1, 3 * kT2PeriodNs + 1}}}),
    [](const auto& info) { return std::string(info.param.name); });

// --- overflow compression --------------------------------------------------------------

struct HoldCase {
    int holdMs;
    bool oneAsZero;
};

class TttrOverflows : public TttrGeneratorTest, public ::testing::WithParamInterface<HoldCase> {};

TEST_P(TttrOverflows, CompressedOverTheHoldTime) {
    const HoldCase& c = GetParam();
    control->WriteHoldTime(static_cast<uint32_t>(c.holdMs));
    Markers(0x1, 0xF, 0);
    sim::TttrGeneratorOptions o;
    o.channelHz[0] = o.channelHz[1] = 0;
    o.oneOverflowAsZero = c.oneAsZero;
    const double markerNs = 1000 * kT2PeriodNs + 77;  // after 1000 quiet periods
    o.markerPulses = {{0, markerNs}};
    sim::TttrGenerator gen(control, o);
    // The marker follows 1000 boundaries, and the run reaches 1001 periods + 5 ns in 7 pieces, so
    // it crosses one more.
    const std::vector<uint32_t> records = Generate(gen, Run(2), 1001 * kT2PeriodNs + 5, 7);
    uint64_t periods = 0;
    size_t overflowRecords = 0;
    // The most periods one overflow record may carry: the hold time's worth plus one. 10 ms gives
    // 1e7 / 167772.16 = 59, plus 1 = 60, and 0 ms gives 1.
    const uint64_t maxPerRecord = static_cast<uint64_t>(c.holdMs * 1e6 / kT2PeriodNs) + 1;
    for (uint32_t r : records) {
        // Overflow records have 0x7F in the top 7 bits.
        if ((r >> 25) != 0x7F) continue;
        ++overflowRecords;
        const uint32_t field = r & 0x1FFFFFF;
        if (c.oneAsZero) {
            EXPECT_NE(1u, field);
        }
        EXPECT_LE(EventOverflowCount(EventFormat::kT2, r), maxPerRecord);
        periods += EventOverflowCount(EventFormat::kT2, r);
    }
    // Every boundary up to the marker is written before it, none twice; the one after it
    // is still held unless the hold time is 0.
    EXPECT_EQ(c.holdMs == 0 ? 1001u : 1000u, periods);
    if (c.holdMs == 0) {
        EXPECT_EQ(1001u, overflowRecords);
    } else {
        // Compression bounds the record count; for 10 ms, 1001 / 59 + 2 = 18.
        EXPECT_LE(overflowRecords, 1001u / (maxPerRecord - 1) + 2);
    }
    const auto events = DecodeEvents(EventFormat::kT2, records);
    ASSERT_EQ(1u, events.size());
    // The marker still decodes at its exact time once the compressed overflows are summed.
    EXPECT_EQ(static_cast<uint64_t>(markerNs * 1000 / kBasePs), events[0].time);
}

INSTANTIATE_TEST_SUITE_P(HoldTimes, TttrOverflows,
                         ::testing::Values(HoldCase{0, false}, HoldCase{0, true}, HoldCase{2, true},
                                           HoldCase{10, false}, HoldCase{255, true}));

TEST_F(TttrGeneratorTest, T2SyncEventsOnlyWhenTheSyncChannelIsEnabled) {
    sim::TttrGeneratorOptions o;
    o.syncHz = 1e6;
    o.channelHz[0] = o.channelHz[1] = 0;
    sim::TttrGenerator gen(control, o);
    auto enable = [&](uint8_t selector, uint8_t on) {
        const uint8_t word[4] = {selector, on, 0, 0};
        inst.ControlOut(0xE3, 0x25C, 0, word, 4);
    };
    // Sync records are off at power-up, so 100 us yields nothing.
    EXPECT_TRUE(Generate(gen, Run(2), 1e5).empty());  // powers up off
    enable(0, 1);
    enable(1, 0);  // another input's word does not change it
    const std::vector<uint32_t> records = Generate(gen, Run(2), 1e5, 3);
    ASSERT_EQ(100u, records.size());
    for (uint32_t k = 0; k < 100; ++k)
        EXPECT_EQ(0x80000000u | (k * 200000u), records[k]);  // 1 us apart
    EXPECT_TRUE(Generate(gen, Run(3), 1e5).empty());         // T3: syncs are no records
    enable(0, 0);
    EXPECT_TRUE(Generate(gen, Run(2), 1e5).empty());
}

TEST_F(TttrGeneratorTest, T3SyncCounterOverflowsEvery1024Syncs) {
    control->WriteHoldTime(0);
    Markers(0x2, 0xF, 0);
    sim::TttrGeneratorOptions o;
    o.syncHz = 10e6;  // 100 ns per sync, 102.4 us per counter overflow
    o.channelHz[0] = o.channelHz[1] = 0;
    // At 100 ns per sync, 250030 ns is 30 ns after sync 2500.
    o.markerPulses = {{1, 250000.0 + 30.0}};  // sync 2500, 30 ns after it
    sim::TttrGenerator gen(control, o);
    const std::vector<uint32_t> records = Generate(gen, Run(3, 1), 400000.0, 3);
    const auto events = DecodeEvents(EventFormat::kT3, records);
    ASSERT_EQ(1u, events.size());
    EXPECT_EQ(2500u, events[0].time);           // overflow sum 2048 + nsync 452
    EXPECT_EQ(30000 / 5 / 2, events[0].dtime);  // binning 1: units of 10 ps
    size_t overflows = 0;
    // With hold time 0, each overflow is its own record with count 1; 400 us / 102.4 us gives 3.
    for (uint32_t r : records) overflows += r == 0xFE000001u ? 1 : 0;
    EXPECT_EQ(3u, overflows);  // syncs 1024, 2048, 3072 within 400 us
}

TEST_F(TttrGeneratorTest, T3PhotonsFollowTheirSyncWithTheDecay) {
    sim::TttrGeneratorOptions o;
    o.syncHz = 20e6;  // 50 ns
    o.channelHz[0] = 1e6;
    o.channelHz[1] = 0;
    o.delayPs[0] = 5000;
    o.tauPs[0] = 2000;
    sim::TttrGenerator gen(control, o);
    const auto events = DecodeEvents(EventFormat::kT3, Generate(gen, Run(3), 5e6));
    ASSERT_GT(events.size(), 3000u);
    double sum = 0;
    uint64_t lastSync = 0;
    for (const Decoded& e : events) {
        ASSERT_EQ(EventKind::kEvent, e.kind);
        EXPECT_EQ(0, e.channel);
        // No photon comes earlier than the 5000 ps delay, allowing one 5 ps tick for rounding.
        EXPECT_GE(e.dtime * kBasePs, 5000 - kBasePs);
        EXPECT_GE(e.time, lastSync);
        lastSync = e.time;
        sum += e.dtime * kBasePs;
    }
    EXPECT_NEAR(7000.0, sum / static_cast<double>(events.size()), 150.0);  // delay + tau
    // The last sync number is about 5 ms / 50 ns = 100000.
    EXPECT_NEAR(5e6 / 50.0, static_cast<double>(lastSync), 100.0);
}

// --- event filter ------------------------------------------------------------------------

struct FilterCase {
    const char* name;
    int modeCode;
    uint32_t range;
    int match;
    bool inverse;
    uint32_t use, pass;
};

// What the filter must let through, worked out on the unfiltered events.
std::vector<Decoded> Expected(const std::vector<Decoded>& all, const FilterCase& c) {
    std::vector<uint64_t> useTimes;
    for (const Decoded& e : all) {
        if (e.kind == EventKind::kEvent && ((c.use >> e.channel) & 1)) useTimes.push_back(e.time);
    }
    std::vector<Decoded> out;
    for (const Decoded& e : all) {
        bool pass = true;
        if (e.kind == EventKind::kEvent) {
            if ((c.use >> e.channel) & 1) {
                long n = 0;
                for (uint64_t t : useTimes)
                    n += (t + c.range >= e.time && t <= e.time + c.range) ? 1 : 0;
                pass = (n > c.match) != c.inverse;
            } else {
                pass = ((c.pass >> e.channel) & 1) != 0;
            }
        }
        if (pass) out.push_back(e);
    }
    return out;
}

class TttrFilter : public TttrGeneratorTest, public ::testing::WithParamInterface<FilterCase> {};

TEST_P(TttrFilter, PassesWhatTheRuleSays) {
    const FilterCase& c = GetParam();
    const EventFormat format = c.modeCode == 2 ? EventFormat::kT2 : EventFormat::kT3;
    Markers(0x1, 0xF, 0);
    sim::TttrGeneratorOptions o;
    o.syncHz = 1e6;
    o.channelHz[0] = 400e3;
    o.channelHz[1] = 300e3;
    o.delayPs[0] = o.delayPs[1] = 1000;
    o.tauPs[0] = o.tauPs[1] = 3000;
    o.markerHz[0] = 10e3;
    sim::TttrGenerator gen(control, o);
    const sim::RunContext run = Run(c.modeCode);
    const double ns = 3e6;
    // T3 events are compared by sync number and dtime: give the T3 check times of its own.
    const auto all = DecodeEvents(format, Generate(gen, run, ns));
    // Settings written between runs apply to the next Generate, which sees the same events again
    // because of BeginRun.
    Filter(true, c.range, c.match, c.inverse, c.use, c.pass);
    const auto filtered = DecodeEvents(format, Generate(gen, run, ns, 5));
    if (format == EventFormat::kT2) {
        EXPECT_EQ(Expected(all, c), filtered);
    } else {
        // In T3 the event time is not in the record; check the subset and the counts.
        for (const Decoded& e : filtered) {
            EXPECT_TRUE(std::find(all.begin(), all.end(), e) != all.end());
        }
        EXPECT_LT(filtered.size(), all.size());
    }
    const sim::FilterCounts counts = gen.Counts();
    size_t passedEvents = 0;
    for (const Decoded& e : filtered) passedEvents += e.kind == EventKind::kEvent ? 1 : 0;
    // Entries 1 and 2 of the counts belong to the two inputs. Their outputs equal the events left
    // in the filtered stream, and some events must have been removed.
    EXPECT_EQ(passedEvents, counts.out[1] + counts.out[2]);
    EXPECT_GT(counts.in[1] + counts.in[2], counts.out[1] + counts.out[2]);

    // Test mode: the same decisions and counts, every event written.
    control->TestModeCommand(1);
    const auto tested = DecodeEvents(format, Generate(gen, run, ns, 3));
    EXPECT_EQ(all, tested);
    EXPECT_EQ(counts.out[1] + counts.out[2], gen.Counts().out[1] + gen.Counts().out[2]);
}

// A range of 400 ticks is 2 ns. Inverse with match 1 keeps events with no neighbour in range. Use
// 0x1 with match 0 passes every input-0 event, since each counts itself, while input 1 has no pass
// bit and is removed.
INSTANTIATE_TEST_SUITE_P(
    Rules, TttrFilter,
    ::testing::Values(FilterCase{"T2PairsWithin2ns", 2, 400, 1, false, 0x003, 0x000},
                      FilterCase{"T2IsolatedOnly", 2, 400, 1, true, 0x003, 0x000},
                      FilterCase{"T2TriplesChannel0PassChannel1", 2, 2000, 2, false, 0x001, 0x002},
                      FilterCase{"T2Channel1Removed", 2, 100, 0, false, 0x001, 0x000},
                      FilterCase{"T3Pairs", 3, 400, 1, false, 0x003, 0x000}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(TttrGeneratorTest, FilterSettingsWaitForApply) {
    control->FilterCommand(0x10000001u);
    control->FilterCommand(0x20000123u);
    EXPECT_FALSE(control->Snapshot().filter.enabled);
    EXPECT_EQ(0u, control->Snapshot().filter.timeRange);
    // Tag 6 is not a filter command and is refused.
    EXPECT_EQ(sim::TttrControl::kResultBadCommand, control->FilterCommand(0x60000000u));
    // Only the apply command moves the staged enable and range into the snapshot, and it counts as
    // one apply.
    control->FilterCommand(0xF0000000u);
    EXPECT_TRUE(control->Snapshot().filter.enabled);
    EXPECT_EQ(0x123u, control->Snapshot().filter.timeRange);
    EXPECT_EQ(1, control->Applies());
}

TEST_F(TttrGeneratorTest, RateRegistersCountPer100Milliseconds) {
    Filter(true, 200, 1, false, 0x003, 0x000);
    sim::TttrGeneratorOptions o;
    o.syncHz = 1e6;
    o.channelHz[0] = 500e3;
    o.channelHz[1] = 200e3;
    sim::TttrGenerator gen(control, o);
    // 100 ms in 4 pieces fills one 100 ms gate for the rate registers.
    Generate(gen, Run(2), 1e8, 4);  // 100 ms
    const sim::FilterCounts counts = gen.Counts();
    uint8_t in[12], out[12];
    ASSERT_EQ(12, inst.ControlIn(0xE3, 0x84, 0, in, 12));
    ASSERT_EQ(12, inst.ControlIn(0xE3, 0x88, 0, out, 12));
    // Each register block is three little-endian 32-bit words.
    auto word = [](const uint8_t* b, int i) {
        return static_cast<uint64_t>(b[4 * i] | b[4 * i + 1] << 8 | b[4 * i + 2] << 16 |
                                     b[4 * i + 3] << 24);
    };
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(counts.in[i], word(in, i));
        EXPECT_EQ(counts.out[i], word(out, i));
    }
    // Input 0 at 500 kHz over 100 ms gives about 50000, found in word 1.
    EXPECT_NEAR(50000.0, static_cast<double>(word(in, 1)), 2000.0);
    EXPECT_LT(word(out, 1), word(in, 1));
}

// --- photon draws ------------------------------------------------------------------------

// Each way photons are drawn: every pulse tossed for (one or both inputs), the rare
// pulses after geometric gaps, every pulse a photon, and Poisson photons without a sync.
struct DrawCase {
    const char* name;
    int modeCode;
    double syncHz, hz0, hz1;
    bool syncRecorded;
    double tauPs = 0;  // both inputs; 0: 1 ns and 2 ns
};

class TttrDraws : public TttrGeneratorTest, public ::testing::WithParamInterface<DrawCase> {};

TEST_P(TttrDraws, RatesOrderAndStreamingAgree) {
    const DrawCase& c = GetParam();
    if (c.syncRecorded) {
        const uint8_t word[4] = {0, 1, 0, 0};  // channel enable, selector 0 (sync), on
        inst.ControlOut(0xE3, 0x25C, 0, word, 4);
    }
    sim::TttrGeneratorOptions o;
    o.syncHz = c.syncHz;
    o.channelHz[0] = c.hz0;
    o.channelHz[1] = c.hz1;
    o.delayPs[0] = o.delayPs[1] = 2000;
    o.tauPs[0] = c.tauPs > 0 ? c.tauPs : 1000;
    o.tauPs[1] = c.tauPs > 0 ? c.tauPs : 2000;
    o.seed = 99;
    sim::TttrGenerator gen(control, o);
    const sim::RunContext run = Run(c.modeCode);
    const double ns = 2e6;  // 2 ms
    const std::vector<uint32_t> records = Generate(gen, run, ns);
    const EventFormat format = c.modeCode == 2 ? EventFormat::kT2 : EventFormat::kT3;
    const auto events = DecodeEvents(format, records);

    // Photons per input as the rates say (within 6 standard deviations).
    const double hz[2] = {c.hz0, c.hz1};
    size_t count[2] = {0, 0};
    for (const Decoded& e : events) ++count[e.channel & 1];
    for (int ch = 0; ch < 2; ++ch) {
        // With a sync, each pulse yields a photon with probability min(1, hz / syncHz), so the
        // count is binomial with sigma sqrt(n(1 - p)). Without a sync it is Poisson. For
        // T3EveryPulse, 9 MHz over 5 MHz gives p = 1 and 10000 photons in 2 ms, with sigma clamped
        // to 1.
        const double p = c.syncHz > 0 ? std::min(1.0, hz[ch] / c.syncHz) : 0;
        const double expected = (c.syncHz > 0 ? p * c.syncHz : hz[ch]) * ns * 1e-9;
        const double sigma = std::sqrt(std::max(expected * (c.syncHz > 0 ? 1 - p : 1), 1.0));
        EXPECT_NEAR(expected, static_cast<double>(count[ch]), 6 * sigma) << "input " << ch;
    }
    // In time order; in T3 every photon after its sync by at least the delay.
    double dtimeSum = 0;
    for (size_t i = 1; i < events.size(); ++i) {
        const Decoded& a = events[i - 1];
        const Decoded& b = events[i];
        if (format == EventFormat::kT2) {
            ASSERT_LE(a.time, b.time) << i;
        } else {
            // T3 events are ordered by sync number, then by dtime within a sync.
            ASSERT_TRUE(a.time < b.time || (a.time == b.time && a.dtime <= b.dtime)) << i;
        }
    }
    if (format == EventFormat::kT3 && c.tauPs == 0 && !events.empty()) {
        for (const Decoded& e : events) dtimeSum += e.dtime * kBasePs;
        const double mean = dtimeSum / static_cast<double>(events.size());
        const double share0 = static_cast<double>(count[0]) / static_cast<double>(events.size());
        // With taus of 1 and 2 ns, the mean dtime is the 2 ns delay plus each input's tau weighted
        // by its share.
        EXPECT_NEAR(2000 + share0 * 1000 + (1 - share0) * 2000, mean, 100);  // delay + tau
    }
    // T2 with the sync recorded: one sync record per pulse.
    if (c.syncRecorded) {
        size_t syncs = 0;
        for (uint32_t r : records) syncs += (r & 0xFE000000u) == 0x80000000u ? 1 : 0;
        // 20 MHz over 2 ms gives 40000 sync records.
        EXPECT_EQ(static_cast<size_t>(c.syncHz * ns * 1e-9), syncs);
    }

    // Streamed in pieces of any size, the same records.
    gen.BeginRun(run);
    std::mt19937 rng(3);
    std::vector<uint32_t> streamed;
    std::vector<uint32_t> piece(5000);
    for (double until = 0; until < ns;) {
        // until advances by 0 to 299999 ns at a time. Each Stream call asks for 1 to 5000 records
        // and repeats until it returns 0 for that time.
        until = std::min(ns, until + static_cast<double>(rng() % 300000));
        for (;;) {
            const size_t n = gen.Stream(until, piece.data(), 1 + rng() % piece.size());
            if (n == 0) break;
            streamed.insert(streamed.end(), piece.begin(), piece.begin() + static_cast<long>(n));
        }
    }
    EXPECT_EQ(records, streamed);
}

INSTANTIATE_TEST_SUITE_P(
    Ways, TttrDraws,
    ::testing::Values(DrawCase{"T3CoinBothInputs", 3, 20e6, 8e6, 12e6, false},
                      DrawCase{"T3CoinInput0Only", 3, 20e6, 15e6, 0, false},
                      DrawCase{"T3CoinInput1Only", 3, 20e6, 0, 15e6, false},
                      DrawCase{"T2RareWithSyncRecorded", 2, 20e6, 1e6, 500e3, true},
                      DrawCase{"T3EveryPulse", 3, 5e6, 9e6, 5e6, false},
                      DrawCase{"T2PoissonWithoutSync", 2, 0, 5e6, 2e6, false},
                      // photons land a hundred pulses after their own
                      DrawCase{"T2DecayFarBeyondThePeriod", 2, 20e6, 10e6, 10e6, false, 5e6}),
    [](const auto& info) { return std::string(info.param.name); });

// --- full speed -----------------------------------------------------------------------------

class TttrBlocks : public TttrGeneratorTest, public ::testing::WithParamInterface<int> {};

TEST_P(TttrBlocks, RepeatedBlockIsOneGrowingStream) {
    const int modeCode = GetParam();
    const EventFormat format = modeCode == 2 ? EventFormat::kT2 : EventFormat::kT3;
    Markers(0xF, 0xF, 0);
    sim::TttrGeneratorOptions o;
    o.markerHz[0] = 1e3;
    // blockRecords is the least size of the block that Fill repeats.
    o.blockRecords = 50000;
    sim::TttrGenerator gen(control, o);
    gen.BeginRun(Run(modeCode));
    const std::vector<uint32_t> block = gen.Block();
    ASSERT_GE(block.size(), o.blockRecords);
    ASSERT_EQ(0xFE000000u, block.back() & 0xFE000000u);  // ends on an overflow record
    // Three copies plus 17 records, so Fill wraps twice and stops early in a fourth copy.
    std::vector<uint32_t> filled(block.size() * 3 + 17);
    ASSERT_EQ(filled.size(), gen.Fill(filled.data(), filled.size()));
    for (size_t i = 0; i < filled.size(); ++i) ASSERT_EQ(block[i % block.size()], filled[i]) << i;
    // Decoded, the copies follow one another: the same times, one block length later.
    const auto events = DecodeEvents(format, filled);
    const auto one = DecodeEvents(format, block);
    ASSERT_GT(one.size(), 1000u);
    EventDecoder d(format);
    for (uint32_t r : block) d.Decode(r);
    // span is the total overflow count of one block; each copy's events come span later than the
    // copy before.
    const uint64_t span = d.OverflowSum();
    for (size_t i = 0; i < one.size(); ++i) {
        ASSERT_EQ(one[i].time + span, events[one.size() + i].time);
        ASSERT_EQ(one[i].time + 2 * span, events[2 * one.size() + i].time);
    }
    for (size_t i = 1; i < events.size(); ++i) ASSERT_GE(events[i].time, events[i - 1].time);
}

INSTANTIATE_TEST_SUITE_P(Modes, TttrBlocks, ::testing::Values(2, 3));

TEST_F(TttrGeneratorTest, NothingInHistogrammingMode) {
    sim::TttrGenerator gen(control);
    // Mode 5 gives no time-tagged records from either Generate or Fill.
    EXPECT_TRUE(Generate(gen, Run(5), 1e6).empty());
    uint32_t buf[16];
    EXPECT_EQ(0u, gen.Fill(buf, 16));
}

// --- scripted streams ----------------------------------------------------------------------

TEST(ScriptedStream, TimedFullSpeedAndLoop) {
    sim::ScriptedStream s({1, 2, 3, 4, 5});
    s.BeginRun({});
    std::vector<uint32_t> out;
    s.Generate(1, out);  // no rate: everything at once
    EXPECT_EQ((std::vector<uint32_t>{1, 2, 3, 4, 5}), out);
    // Once its five records are out, the stream gives nothing more, however long the time.
    s.Generate(1e9, out);
    EXPECT_EQ(5u, out.size());

    s.BeginRun({});
    s.SetRate(1000);  // one per millisecond
    out.clear();
    // At one record per millisecond, 2.5 ms gives the records due at 1 and 2 ms. The next 0.5 ms
    // reaches 3 ms and brings the third.
    s.Generate(2.5e6, out);
    EXPECT_EQ((std::vector<uint32_t>{1, 2}), out);
    s.Generate(0.5e6, out);
    EXPECT_EQ((std::vector<uint32_t>{1, 2, 3}), out);
    s.Generate(1e9, out);
    EXPECT_EQ(5u, out.size());

    s.SetLoop(true);
    s.BeginRun({});
    uint32_t buf[12];
    // Looping repeats the five records: buf[6] is index 6 mod 5 = 1, value 2; buf[9] is 5; buf[11]
    // is 2 again.
    ASSERT_EQ(12u, s.Fill(buf, 12));
    EXPECT_EQ(2u, buf[6]);
    EXPECT_EQ(5u, buf[9]);
    EXPECT_EQ(2u, buf[11]);
    EXPECT_EQ(12u, s.Delivered());
    s.SetLoop(false);
    s.BeginRun({});
    // Without the loop, Fill stops after five records and then returns 0.
    EXPECT_EQ(5u, s.Fill(buf, 12));
    EXPECT_EQ(0u, s.Fill(buf, 12));
}

}  // namespace

namespace {

TEST(ModeSource, FollowsTheModeOfEachRun) {
    auto histo = std::make_shared<sim::ScriptedStream>(std::vector<uint32_t>{0x11, 0x12});
    auto tagged = std::make_shared<sim::ScriptedStream>(std::vector<uint32_t>{0x21});
    sim::SignalRates rates;
    rates.syncHz = 42;
    tagged->SetSignalRates(rates);
    // Mode 5 takes the first stream and modes 2 and 3 the second. The rates follow the same
    // choice, and the first stream has no rates set, so it reports 0.
    sim::ModeSource source(histo, tagged);
    sim::RunContext run;
    for (int mode : {5, 2, 3, 5}) {
        run.modeCode = mode;
        source.BeginRun(run);
        std::vector<uint32_t> out;
        source.Generate(1e3, out);
        EXPECT_EQ(mode == 5 ? (std::vector<uint32_t>{0x11, 0x12}) : std::vector<uint32_t>{0x21},
                  out);
        EXPECT_EQ(mode == 5 ? 0.0 : 42.0, source.Rates().syncHz);
    }
}

}  // namespace
