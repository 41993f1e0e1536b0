// Records per second through ts770-emulate into a separate consumer process that calls
// TS770_ReadFiFo of libts770 over the real libusb (ts770_stream_check), as a user's
// program on an emulated instrument gets them:
//   BM_ConsumerUnlimited: unlimited link rate, T3 with the 80 MHz sync at divider 1 and
//     both inputs at 45 MHz (90 M photons/s offered), records counted only;
//   BM_ConsumerUsb3: the USB 3 link rate, sync divider 1, every record checked against
//     the seeded stream; "lost" counts records that did not match (0 is the goal), and
//     "fifo_full" whether the instrument's FIFO overflowed.
// The counter "x85M" is the delivered rate as a multiple of the instrument's top rate of
// 85 million records per second. TS770_BENCH_SECONDS sets the run length (default 5); the
// long run of the USB 3 case:
//   TS770_BENCH_SECONDS=60 emulated_consumer_bench --benchmark_filter=Usb3

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>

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

void Report(benchmark::State& state, const std::map<std::string, double>& f) {
    if (f.count("records") == 0 || f.at("seconds") <= 0) {
        state.SkipWithError("the consumer reported nothing");
        return;
    }
    const double rate = f.at("records") / f.at("seconds");
    state.counters["records_per_s"] = rate;
    state.counters["x85M"] = rate / kTopRate;
    state.counters["reference_85M"] = kTopRate;
    state.counters["max_read_ms"] = f.at("max_read_ms");
    state.counters["fifo_full"] = f.at("fifo_full");
    state.counters["lost"] = f.at("mismatches");
}

void BM_ConsumerUnlimited(benchmark::State& state) {
    for (auto _ : state) {
        Report(state, Run("--rate unlimited --sync-rate 80M --input-rate 45M --seed 1",
                          "--mode t3 --no-check"));
    }
}
BENCHMARK(BM_ConsumerUnlimited)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

void BM_ConsumerUsb3(benchmark::State& state) {
    const std::string signals = "--sync-rate 80M --input-rate 5M --seed 2";
    for (auto _ : state) {
        Report(state, Run("--rate usb3 " + signals, "--mode t3 --divider 1 " + signals));
    }
}
BENCHMARK(BM_ConsumerUsb3)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace
