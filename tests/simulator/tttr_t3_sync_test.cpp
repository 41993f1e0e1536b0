// T3 records place every photon at its sync: the same run made in T2 (absolute times) and
// in T3 (sync number and time after it) must agree photon for photon, with the sync
// number and the dtime worked out here from the T2 time. Cases: a sync period of a whole
// number of base units (the encoder divides by it exactly) and one that is not, binning,
// and a run far into the counting time, across the time from which the whole period is
// no longer divided exactly in one multiply.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "event_decoder.h"
#include "tttr_control.h"
#include "tttr_generator.h"

namespace {

constexpr double kSyncTestBasePs = 5.0;
constexpr uint64_t kSyncTestT2Period = 1ull << 25;

struct Photon {
    uint8_t channel;
    uint64_t time;  // T2: base units; T3: sync number
    uint16_t dtime;
};

std::vector<Photon> Photons(EventFormat format, const std::vector<uint32_t>& records) {
    EventDecoder decoder(format);
    std::vector<Photon> out;
    decoder.DecodeBlock(records.data(), records.size(), [&](const DecodedEvent& e) {
        if (e.kind == EventKind::kEvent) out.push_back({e.channel, e.time, e.dtime});
    });
    return out;
}

struct SyncCase {
    const char* name;
    double syncHz;
    int binning;
    double fromNs;          // the run is skipped to here first
    double spanNs = 300e3;  // then this much is made
    double tau1Ps = 20000;  // input 1's decay: photons often land beyond the next sync
};

void PrintTo(const SyncCase& c, std::ostream* os) {
    *os << c.name;
}

class TttrT3Sync : public ::testing::TestWithParam<SyncCase> {
  protected:
    void SetUp() override { control = sim::InstallTttr(inst); }

    // The records of [fromNs, fromNs + spanNs) of one run, streamed in pieces.
    std::vector<uint32_t> Records(int modeCode, const SyncCase& c, double spanNs) {
        sim::TttrGeneratorOptions o;
        o.syncHz = c.syncHz;
        o.channelHz[0] = o.channelHz[1] = c.syncHz * 0.53;
        o.delayPs[0] = o.delayPs[1] = 2000;
        o.tauPs[0] = 1500;
        o.tauPs[1] = c.tau1Ps;
        o.seed = 12;
        sim::TttrGenerator gen(control, o);
        sim::RunContext run;
        run.modeCode = modeCode;
        run.baseResolutionPs = kSyncTestBasePs;
        run.channels = 2;
        run.settings.binning = c.binning;
        gen.BeginRun(run);
        if (c.fromNs > 0) gen.SkipTo(c.fromNs);
        std::vector<uint32_t> out;
        std::vector<uint32_t> piece(7919);
        while (size_t n = gen.Stream(c.fromNs + spanNs, piece.data(), piece.size()))
            out.insert(out.end(), piece.begin(), piece.begin() + static_cast<long>(n));
        return out;
    }

    sim::Instrument inst;
    std::shared_ptr<sim::TttrControl> control;
};

TEST_P(TttrT3Sync, EveryPhotonAtItsSyncAndTimeAfterIt) {
    const SyncCase& c = GetParam();
    const std::vector<Photon> t2 = Photons(EventFormat::kT2, Records(2, c, c.spanNs));
    const std::vector<Photon> t3 = Photons(EventFormat::kT3, Records(3, c, c.spanNs));
    ASSERT_GT(t2.size(), 5000u);

    // Sync i lies at floor(i x period) base units.
    const double period = 1e12 / c.syncHz / kSyncTestBasePs;
    auto syncTime = [&](uint64_t i) {
        return static_cast<uint64_t>(static_cast<double>(i) * period);
    };
    auto syncOf = [&](uint64_t t) {
        uint64_t i = static_cast<uint64_t>(static_cast<double>(t) / period);
        while (i > 0 && syncTime(i) > t) --i;
        while (syncTime(i + 1) <= t) ++i;
        return i;
    };
    // A skipped run's overflow sums start at the boundaries before the skip.
    const uint64_t from = static_cast<uint64_t>(c.fromNs * 1000.0 / kSyncTestBasePs);
    const uint64_t t2Base = from / kSyncTestT2Period * kSyncTestT2Period;
    const uint64_t t3Base = c.fromNs > 0 ? syncOf(from) / 1024 * 1024 : 0;
    // Photons whose dtime is beyond the record's range are not recorded.
    size_t j = 0, beyond = 0;
    for (size_t i = 0; i < t2.size(); ++i) {
        const uint64_t t = t2[i].time + t2Base;
        const uint64_t sync = syncOf(t);
        const uint64_t dtime = (t - syncTime(sync)) >> c.binning;
        if (dtime > 0x7FFF) {
            ++beyond;
            continue;
        }
        ASSERT_LT(j, t3.size());
        ASSERT_EQ(t2[i].channel, t3[j].channel) << i;
        ASSERT_EQ(sync, t3[j].time + t3Base) << i << " at " << t;
        ASSERT_EQ(dtime, t3[j].dtime) << i << " at " << t;
        ++j;
    }
    EXPECT_EQ(t3.size(), j);
    if (c.tau1Ps > 100000) {  // the case is what it says
        EXPECT_GT(beyond, t2.size() / 10);
    }
}

// 2^52 base units: from here an 80 MHz period (2500 units) is no longer divided exactly
// by one 64-bit multiply.
constexpr double kFarNs = 4503599627370496.0 * kSyncTestBasePs / 1000.0;

INSTANTIATE_TEST_SUITE_P(
    Periods, TttrT3Sync,
    ::testing::Values(SyncCase{"WholePeriod", 80e6, 0, 0}, SyncCase{"WholeBinned", 80e6, 3, 0},
                      SyncCase{"PeriodNotWhole", 42.5e6, 0, 0},
                      SyncCase{"NotWholeBinned", 33e6, 2, 0},
                      SyncCase{"FarIntoTheRun", 80e6, 0, kFarNs - 150e3},
                      // a long whole period (100,000 units) with many dtimes out of range
                      SyncCase{"DtimeBeyondRange", 2e6, 0, 0, 3e6, 300000}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
