// Streamed records whose events the sources make ahead on their own thread (with the
// event filter on): the same records as the timed generation of the run, at the
// instrument's top rate, across FIFO-overflow skips (also within a slice the sources
// made ahead), new runs and new options; and without the filter, made in one thread.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "tttr_control.h"
#include "tttr_generator.h"

namespace {

struct AheadCase {
    const char* name;
    int modeCode;
    double syncHz, channelHz;
    bool filter;      // both inputs used, none passed, 1000 ps, more than one
    double markerHz;  // on every marker input, rising edges
    // Every 100 ns marker 1's falling edge together with marker 2's rising one, so that
    // two slices each bring a marker at one time now and then.
    bool edgesTogether = false;
};

void PrintTo(const AheadCase& c, std::ostream* os) {
    *os << c.name;
}

// Within a run: up to `until`, then skipped to `skipTo` (if later), and so on.
struct Step {
    double untilNs, skipToNs;
};
constexpr Step kSteps[] = {{390e3, 0}, {633.9e3, 780.21e3}, {1.2e6, 1.2e6 + 0.013},
                           {1.5951e6, 2.7e6}, {3.6e6, 0}};

class TttrSourcesAhead : public ::testing::TestWithParam<AheadCase> {
  protected:
    void SetUp() override {
        control = sim::InstallTttr(inst);
        const AheadCase& c = GetParam();
        if (c.filter) {
            for (uint32_t word : {0x10000001u, 0x200000C8u, 0x30000001u, 0x40000000u,
                                  0x50000003u, 0xF0000000u})
                control->FilterCommand(word);
        }
        if (c.markerHz > 0) control->MarkerCommand(0xF00 | 0xF000);
        if (c.edgesTogether) control->MarkerCommand(0xF00 | 0xE000);  // marker 1: falling
        run.modeCode = c.modeCode;
        run.baseResolutionPs = 5;
        run.channels = 2;
    }

    sim::TttrGeneratorOptions Options(uint64_t seed) const {
        const AheadCase& c = GetParam();
        sim::TttrGeneratorOptions o;
        o.syncHz = c.syncHz;
        o.channelHz[0] = o.channelHz[1] = c.channelHz;
        for (double& hz : o.markerHz) hz = c.markerHz;
        o.seed = seed;
        for (double t = 0; c.edgesTogether && t < 4e6; t += 100) {
            o.markerPulses.push_back({0, t});
            o.markerPulses.push_back({1, t + o.markerWidthNs});
        }
        return o;
    }

    static std::vector<uint32_t> Timed(sim::TttrGenerator& gen, const sim::RunContext& run) {
        gen.BeginRun(run);
        std::vector<uint32_t> out;
        double nowNs = 0;
        for (const Step& s : kSteps) {
            gen.Generate(s.untilNs - nowNs, out);
            nowNs = std::max(s.untilNs, s.skipToNs);
            if (s.skipToNs > 0) gen.SkipTo(s.skipToNs);
        }
        return out;
    }

    // Read in pieces of any size; every step's records are read before its skip.
    static std::vector<uint32_t> Streamed(sim::TttrGenerator& gen, const sim::RunContext& run,
                                          std::mt19937& rng) {
        gen.BeginRun(run);
        std::vector<uint32_t> out;
        std::vector<uint32_t> piece(20000);
        for (const Step& s : kSteps) {
            while (size_t n = gen.Stream(s.untilNs, piece.data(), 1 + rng() % piece.size()))
                out.insert(out.end(), piece.begin(), piece.begin() + static_cast<long>(n));
            if (s.skipToNs > 0) gen.SkipTo(s.skipToNs);
        }
        return out;
    }

    sim::Instrument inst;
    std::shared_ptr<sim::TttrControl> control;
    sim::RunContext run;
};

TEST_P(TttrSourcesAhead, SameRecordsAsTimedAcrossSkipsAndRuns) {
    std::mt19937 rng(5);
    sim::TttrGenerator timed(control, Options(41));
    sim::TttrGenerator streamed(control, Options(41));
    const std::vector<uint32_t> expected = Timed(timed, run);
    ASSERT_GT(expected.size(), 20000u);
    for (int runs = 0; runs < 2; ++runs)
        EXPECT_EQ(expected, Streamed(streamed, run, rng)) << "run " << runs;
    // New options while the sources are ahead: the next run follows them.
    std::vector<uint32_t> piece(4096);
    streamed.BeginRun(run);
    EXPECT_GT(streamed.Stream(150e3, piece.data(), piece.size()), 0u);
    timed.SetOptions(Options(42));
    streamed.SetOptions(Options(42));
    EXPECT_EQ(Timed(timed, run), Streamed(streamed, run, rng));
}

INSTANTIATE_TEST_SUITE_P(
    Rates, TttrSourcesAhead,
    ::testing::Values(AheadCase{"T3TopRateFiltered", 3, 80e6, 42.5e6, true, 0},
                      AheadCase{"T3TopRateUnfiltered", 3, 80e6, 42.5e6, false, 0},
                      AheadCase{"T2FilteredWithMarkers", 2, 20e6, 15e6, true, 2e6},
                      AheadCase{"T2FilteredMarkerEdgesTogether", 2, 20e6, 15e6, true, 0, true}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
