// Records per second through ts770-emulate into a separate consumer process that calls
// TS770_ReadFiFo of libts770 over the real libusb (ts770_stream_check), as a user's
// program on an emulated instrument gets them. Every case offers a known rate and
// reports what the consumer saw:
//   BM_ConsumerT3TopRate: T3 at the USB 3 link rate, the 80 MHz sync at divider 1 and
//     both inputs at 42.5 MHz: 85 M records/s offered, records counted only;
//   BM_ConsumerT2TopRate: T2 at the USB 3 link rate, no sync, both inputs at 42.5 MHz
//     (Poisson photons): 85 M records/s offered, records counted only;
//   BM_ConsumerT2TopRateChecked: the T2 top-rate case with every record checked
//     against the seeded stream made again in the consumer, on a thread of its own
//     (tests/platform/linux/record_checker.h); "lost" counts records that did not match
//     (0 is the goal), check_waits the reads that waited for the check;
//   BM_ConsumerUsb3Checked: T3 at the USB 3 link rate with both inputs at 5 MHz
//     (10 M records/s offered), checked the same way. Making the T3 stream again takes
//     about a core at the top rate, so the T3 check runs at this lower rate.
// Counters: records_per_s (delivered), offered_per_s and delivered_vs_offered, x85M
// (delivered as a multiple of the instrument's top rate of 85 million records per
// second, reference_85M), fifo_full (the instrument's FIFO overflowed: records were
// lost), max_read_ms, and the machine's one-minute load average before and after.
// TS770_BENCH_SECONDS sets the run length (default 5), e.g.
//   TS770_BENCH_SECONDS=60 emulated_consumer_bench --benchmark_filter=T3TopRate
//
// What limits the top-rate cases: the emulated instrument makes its T3 records on one
// thread, and at 2 x 42.5 MHz that thread alone needs about half a core
// (bench_sim_tttr_stream, BM_GeneratorT3TopRate); on a busy machine it can still fall
// behind and the FIFO overflows. T2 Poisson photons are made in a fraction of that time.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>

#include "bench_load.h"

namespace {

constexpr double kTopRate = 85e6;

std::string Seconds() {
    const char* s = std::getenv("TS770_BENCH_SECONDS");
    return s != nullptr && *s != '\0' ? s : "5";
}

// Runs the consumer under the launcher; returns its key=value figures.
std::map<std::string, double> Run(const std::string& launcherArgs, const std::string& checkArgs) {
    const std::string command = std::string(TS770_EMULATE) + " " + launcherArgs + " -- " +
                                TS770_STREAM_CHECK + " " + checkArgs + " --seconds " + Seconds();
    std::map<std::string, double> figures;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return figures;
    char line[1024];
    while (std::fgets(line, sizeof line, pipe) != nullptr) {
        std::istringstream in(line);
        std::string pair;
        while (in >> pair) {
            const size_t eq = pair.find('=');
            if (eq != std::string::npos)
                figures[pair.substr(0, eq)] = std::atof(pair.c_str() + eq + 1);
        }
    }
    figures["exit"] = pclose(pipe);
    return figures;
}

void Report(benchmark::State& state, const std::map<std::string, double>& f, double offered,
            double loadBefore) {
    state.counters["load_before"] = loadBefore;
    state.counters["load_after"] = LoadAverage1();
    state.counters["offered_per_s"] = offered;
    if (f.count("records") == 0 || f.at("seconds") <= 0) {
        state.SkipWithError("the consumer reported nothing");
        return;
    }
    const double rate = f.at("records") / f.at("seconds");
    state.counters["records_per_s"] = rate;
    state.counters["delivered_vs_offered"] = rate / offered;
    state.counters["x85M"] = rate / kTopRate;
    state.counters["reference_85M"] = kTopRate;
    state.counters["max_read_ms"] = f.at("max_read_ms");
    state.counters["fifo_full"] = f.at("fifo_full");
    state.counters["lost"] = f.at("mismatches");
    if (f.count("check_waits") != 0) state.counters["check_waits"] = f.at("check_waits");
}

// One case: the launcher's and the consumer's options, and the rate they offer.
void RunCase(benchmark::State& state, const std::string& launcher, const std::string& check,
             double offered) {
    for (auto _ : state) {
        const double loadBefore = LoadAverage1();
        Report(state, Run(launcher, check), offered, loadBefore);
    }
}

void BM_ConsumerT3TopRate(benchmark::State& state) {
    RunCase(state, "--rate usb3 --sync-rate 80M --input-rate 42.5M --seed 1",
            "--mode t3 --divider 1 --no-check", 2 * 42.5e6);
}
BENCHMARK(BM_ConsumerT3TopRate)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

void BM_ConsumerT2TopRate(benchmark::State& state) {
    RunCase(state, "--rate usb3 --sync-rate 0 --input-rate 42.5M --seed 1", "--mode t2 --no-check",
            2 * 42.5e6);
}
BENCHMARK(BM_ConsumerT2TopRate)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

void BM_ConsumerT2TopRateChecked(benchmark::State& state) {
    const std::string signals = "--sync-rate 0 --input-rate 42.5M --seed 3";
    RunCase(state, "--rate usb3 " + signals, "--mode t2 " + signals, 2 * 42.5e6);
}
BENCHMARK(BM_ConsumerT2TopRateChecked)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

void BM_ConsumerUsb3Checked(benchmark::State& state) {
    const std::string signals = "--sync-rate 80M --input-rate 5M --seed 2";
    RunCase(state, "--rate usb3 " + signals, "--mode t3 --divider 1 " + signals, 2 * 5e6);
}
BENCHMARK(BM_ConsumerUsb3Checked)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace
