// Poisson photons without a sync (T2): each input's photons come its delay and decay
// after their arrival, so from a run's start an input's rate rises from nothing before
// its delay to the full rate, as the decay's distribution says; later the photons of
// both inputs are one Poisson stream at the summed rate.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "event_decoder.h"
#include "tttr_control.h"
#include "tttr_generator.h"

namespace {

constexpr double kPoissonBasePs = 5.0;
constexpr double kHz = 2e9;  // each input: many photons within the rise
constexpr double kDelayPs = 2000;
constexpr double kTauPs[2] = {1000, 2000};
constexpr double kRunNs = 200;
constexpr int kRuns = 300;

// Photons of one input expected in [fromPs, toPs) of a run, over all runs: the rate
// times the chance that delay and decay have passed, integrated.
double ExpectedIn(int input, double fromPs, double toPs) {
    const double tau = kTauPs[input];
    auto risen = [&](double ps) {  // integral of 1 - exp(-(t - delay) / tau) up to ps
        const double x = std::max(ps - kDelayPs, 0.0);
        return x - tau * (1 - std::exp(-x / tau));
    };
    return kHz * (risen(toPs) - risen(fromPs)) * 1e-12 * kRuns;
}

TEST(TttrPoissonPhotons, RiseAfterTheDelayWithTheDecayThenOneStream) {
    sim::Instrument inst;
    auto control = sim::InstallTttr(inst);
    sim::RunContext run;
    run.modeCode = 2;
    run.baseResolutionPs = kPoissonBasePs;
    run.channels = 2;
    // Windows (ps) where the rise is steep, slow and over; photons counted per input.
    const double windows[][2] = {{0, kDelayPs}, {2000, 2500},  {2500, 3000},    {3000, 4000},
                                 {4000, 7000},  {7000, 12000}, {100000, 200000}};
    constexpr size_t kWindows = sizeof(windows) / sizeof(windows[0]);
    double counted[2][kWindows] = {};
    double gaps = 0, gapSum = 0, longGaps = 0;  // both inputs, after the rise
    for (int seed = 1; seed <= kRuns; ++seed) {
        sim::TttrGeneratorOptions o;
        o.syncHz = 0;
        o.channelHz[0] = o.channelHz[1] = kHz;
        o.delayPs[0] = o.delayPs[1] = kDelayPs;
        o.tauPs[0] = kTauPs[0];
        o.tauPs[1] = kTauPs[1];
        o.seed = static_cast<uint64_t>(seed);
        sim::TttrGenerator gen(control, o);
        gen.BeginRun(run);
        std::vector<uint32_t> records;
        gen.Generate(kRunNs, records);
        EventDecoder decoder(EventFormat::kT2);
        double last = -1;
        decoder.DecodeBlock(records.data(), records.size(), [&](const DecodedEvent& e) {
            if (e.kind != EventKind::kEvent) return;
            ASSERT_LT(e.channel, 2);
            const double ps = static_cast<double>(e.time) * kPoissonBasePs;
            for (size_t w = 0; w < kWindows; ++w) {
                if (ps >= windows[w][0] && ps < windows[w][1]) ++counted[e.channel][w];
            }
            if (ps >= 100000 && last >= 100000) {
                ++gaps;
                gapSum += ps - last;
                longGaps += ps - last >= 2 * 1e12 / (2 * kHz);
            }
            last = ps;
        });
    }
    for (int c = 0; c < 2; ++c) {
        for (size_t w = 0; w < kWindows; ++w) {
            const double expected = ExpectedIn(c, windows[w][0], windows[w][1]);
            EXPECT_NEAR(expected, counted[c][w], 6 * std::sqrt(std::max(expected, 1.0)))
                << "input " << c << " from " << windows[w][0] << " ps";
        }
    }
    // One Poisson stream at the summed rate: exponential gaps (mean, and the share of
    // gaps over twice the mean, e^-2; times are whole 5 ps units, the mean 250 ps).
    ASSERT_GT(gaps, 1e5);
    EXPECT_NEAR(1e12 / (2 * kHz), gapSum / gaps, 2.0);
    EXPECT_NEAR(std::exp(-2.0), longGaps / gaps, 0.01);
}

}  // namespace
