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
//     about a core at the top rate, so the T3 check runs at this lower rate;
//   BM_ConsumerT2SyncTopRateHeld: T2 at the USB 3 link rate with the sync channel at
//     80 MHz (divider 1) and both inputs at 2.5 MHz: 85 M records/s offered, records
//     counted only, while the launcher is held (SIGSTOP) for 250 ms of every second, as
//     a busy machine holds the emulator's threads up; the instrument goes on counting
//     meanwhile, so the link has to catch up what it would have carried (held_ms_per_s);
//   BM_ConsumerHeadroom: how far past the top rate the emulated instrument delivers: T2
//     without a link limit (--rate unlimited), both inputs at 53.125 MHz (Poisson
//     photons): 106.25 M records/s offered (1.25 x 85 M), records counted only. With the
//     FIFO full, x85M is the most the emulator delivers on this machine now.
// Counters: records_per_s (delivered), offered_per_s and delivered_vs_offered, x85M
// (delivered as a multiple of the instrument's top rate of 85 million records per
// second, reference_85M), fifo_full (the instrument's FIFO overflowed: records were
// lost), max_read_ms, and the machine's one-minute load average before and after. The
// launcher's processor time per record delivered, thread by thread (thread_times.h):
// make_ns_per_rec (the thread that makes the records), usb_ns_per_rec (the USB streaming
// thread) and rest_ns_per_rec (the others, umockdev's ioctl thread above all), and
// make_core_x85M (records per second of the making thread's processor time, over 85 M:
// the rate it keeps up with on a core of its own); on a loaded machine these say more
// than the rates.
// TS770_BENCH_SECONDS sets the run length (default 5), e.g.
//   TS770_BENCH_SECONDS=60 emulated_consumer_bench --benchmark_filter=T3TopRate
//
// What limits the top-rate cases: the emulated instrument makes its T3 records on one
// thread, and at 2 x 42.5 MHz that thread alone needs about half a core
// (bench_sim_tttr_stream, BM_GeneratorT3TopRate); on a busy machine it can still fall
// behind and the FIFO overflows. T2 Poisson photons are made in a fraction of that time.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <thread>

#include "bench_load.h"
#include "thread_times.h"

extern char** environ;

namespace {

constexpr double kTopRate = 85e6;

std::string Seconds() {
    const char* s = std::getenv("TS770_BENCH_SECONDS");
    return s != nullptr && *s != '\0' ? s : "5";
}

// How long the launcher is held (stopped) in every period; no hold when `held` is zero.
struct Hold {
    std::chrono::milliseconds held{0}, period{1000};
};

struct RunResult {
    std::map<std::string, double> figures;  // the consumer's key=value figures
    ThreadTimes emulator;                   // the processor time of the launcher's threads
};

// Runs the consumer under the launcher (through a shell that becomes the launcher, so
// that its threads can be sampled while it runs).
RunResult Run(const std::string& launcherArgs, const std::string& checkArgs, Hold hold = {}) {
    const std::string command = std::string("exec ") + TS770_EMULATE + " " + launcherArgs + " -- " +
                                TS770_STREAM_CHECK + " " + checkArgs + " --seconds " + Seconds();
    RunResult result;
    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0) return result;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    const char* argv[] = {"sh", "-c", command.c_str(), nullptr};
    pid_t pid = 0;
    const int rc =
        posix_spawn(&pid, "/bin/sh", &actions, nullptr, const_cast<char**>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    if (rc != 0) {
        close(out[0]);
        return result;
    }
    std::atomic<bool> done{false};
    std::thread sampler([&] {
        while (!done.load()) {
            result.emulator.Sample(pid);
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    });
    std::thread holder([&] {
        if (hold.held.count() == 0) return;
        while (!done.load()) {
            std::this_thread::sleep_for(hold.period - hold.held);
            kill(pid, SIGSTOP);
            std::this_thread::sleep_for(hold.held);
            kill(pid, SIGCONT);
        }
    });
    FILE* stream = fdopen(out[0], "r");
    char line[1024];
    while (stream != nullptr && std::fgets(line, sizeof line, stream) != nullptr) {
        std::istringstream in(line);
        std::string pair;
        while (in >> pair) {
            const size_t eq = pair.find('=');
            if (eq != std::string::npos)
                result.figures[pair.substr(0, eq)] = std::atof(pair.c_str() + eq + 1);
        }
    }
    if (stream != nullptr) std::fclose(stream);
    done = true;
    sampler.join();
    holder.join();
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    result.figures["exit"] = status;
    return result;
}

// The launcher's processor time per record delivered, thread by thread: the maker of the
// records (ts770-make), the USB streaming thread (ts770-usb) and the rest (umockdev's
// ioctl thread above all).
void ReportThreads(benchmark::State& state, const ThreadTimes& t, double records) {
    if (records <= 0) return;
    const double make = t.Seconds("ts770-make");
    const double usb = t.Seconds("ts770-usb");
    state.counters["make_ns_per_rec"] = make * 1e9 / records;
    state.counters["usb_ns_per_rec"] = usb * 1e9 / records;
    state.counters["rest_ns_per_rec"] = (t.TotalSeconds() - make - usb) * 1e9 / records;
    // The records delivered per second of the making thread's own processor time, as a
    // multiple of the top rate: what it keeps up with on a core of its own.
    if (make > 0) state.counters["make_core_x85M"] = records / make / kTopRate;
}

void Report(benchmark::State& state, const RunResult& run, double offered, double loadBefore) {
    const std::map<std::string, double>& f = run.figures;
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
    ReportThreads(state, run.emulator, f.at("records"));
}

// One case: the launcher's and the consumer's options, and the rate they offer.
void RunCase(benchmark::State& state, const std::string& launcher, const std::string& check,
             double offered, Hold hold = {}) {
    for (auto _ : state) {
        const double loadBefore = LoadAverage1();
        Report(state, Run(launcher, check, hold), offered, loadBefore);
    }
    if (hold.held.count() != 0) {
        state.counters["held_ms_per_s"] = 1000.0 * hold.held.count() / hold.period.count();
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

void BM_ConsumerT2SyncTopRateHeld(benchmark::State& state) {
    RunCase(state, "--rate usb3 --sync-rate 80M --input-rate 2.5M --seed 4",
            "--mode t2 --sync-channel --divider 1 --no-check", 80e6 + 2 * 2.5e6,
            Hold{std::chrono::milliseconds(250), std::chrono::milliseconds(1000)});
}
BENCHMARK(BM_ConsumerT2SyncTopRateHeld)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

void BM_ConsumerHeadroom(benchmark::State& state) {
    RunCase(state, "--rate unlimited --sync-rate 0 --input-rate 53.125M --seed 1",
            "--mode t2 --no-check", 2 * 53.125e6);
}
BENCHMARK(BM_ConsumerHeadroom)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace
