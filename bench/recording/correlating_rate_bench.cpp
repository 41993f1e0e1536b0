// The highest photon rate at which a correlating T2 recording correlates every record
// (nothing dropped), for 2, 8 and 32 points per octave and the routing masks A={1}/B={2}
// and A=B={1,2}, and how long the correlator dialog's copy of the results (between
// CorrSetAbort(1) and (0)) holds a compute pass off.
//
//   Engine/<ppo>/<masks>:    the reference: the correlator alone, blocks of 2^20 records
//                            fed back to back, each feed waiting for the previous pass,
//                            counting on one core; records per second, wall clock.
//   Recording/<ppo>/<masks>: whole recordings (device at a paced rate, ring, writing
//                            thread into a sink that keeps nothing, the correlator feed
//                            never waiting) with the correlator counting as the program
//                            runs it (on every core), the rate searched by halving for
//                            the highest one where no record was dropped. Printed as a ratio to
//                            85,000,000 records/s and to the engine's own figure of the same
//                            configuration (goal >= 0.9: the recording must not cost the correlator
//                            speed).
//   UpdateHold:              the dialog's copy of 5 x 640 results bracketed by
//                            CorrSetAbort(1)/(0) while a recording correlates at 2 M/s:
//                            mean and longest time from asking to releasing.
// Photons are Poisson on inputs 1 and 2 at 5 ps tags; correlator units of 25 ns.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "correlator_engine.h"
#include "histogram.h"
#include "memory_profile_store.h"
#include "recording_file.h"
#include "settings_environment.h"
#include "tttr_recorder.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr double kTopRate = 85e6;  // records per second of the instrument
constexpr double kTagSeconds = 5e-12;
constexpr double kUnit = 25e-9;
constexpr uint64_t kPeriod = 1ull << 25;  // T2 tag wrap
constexpr size_t kFeedBlock = 1u << 20;
constexpr double kTrialSeconds = 1.0;

double Seconds(Clock::time_point since) {
    return std::chrono::duration<double>(Clock::now() - since).count();
}

// A cycle of whole tag periods of Poisson photons at `rate` records per second (the
// overflow records included), which can be played again and again without a jump in time.
std::vector<uint32_t> PhotonCycle(double rate) {
    const double perPeriod = rate * kPeriod * kTagSeconds;
    const uint64_t periods = std::max<uint64_t>(8, static_cast<uint64_t>(4e6 / perPeriod));
    std::mt19937_64 rng(11);
    std::exponential_distribution<double> gap(1.0 / (kPeriod / std::max(1.0, perPeriod - 1)));
    std::vector<uint32_t> cycle;
    double t = 0;
    for (uint64_t p = 0; p < periods; ++p) {
        for (;;) {
            t += gap(rng);
            if (t >= static_cast<double>(kPeriod)) break;
            cycle.push_back(static_cast<uint32_t>(rng() & 1) << 25 | static_cast<uint32_t>(t));
        }
        t -= static_cast<double>(kPeriod);
        cycle.push_back(0xFE000001u);
    }
    return cycle;
}

// The instrument at a paced rate: reads of at least 64 KiB (or the last one), at most one
// block, taken from the cycle.
class PacedDevice : public TTTRDevice {
  public:
    PacedDevice(const std::vector<uint32_t>& cycle, double rate, double seconds)
        : m_cycle(cycle), m_rate(rate), m_seconds(seconds) {}
    int GetNumOfInputChannels(int* n) override {
        *n = 2;
        return 0;
    }
    int SetMarkerEdges(int, int, int, int) override { return 0; }
    int SetMarkerEnable(int, int, int, int) override { return 0; }
    int SetMarkerHoldoffTime(int) override { return 0; }
    int StartMeas(int) override {
        m_start = Clock::now();
        return 0;
    }
    int GetFlags(int* flags) override {
        *flags = 0;
        return 0;
    }
    int ReadFiFo(unsigned int* buffer, int* nactual) override {
        uint64_t n = 0;
        for (;;) {
            const double t = std::min(Seconds(m_start), m_seconds);
            const uint64_t due = static_cast<uint64_t>(m_rate * t);
            n = due - std::min(due, m_delivered);
            if (n >= 16384 || t >= m_seconds) break;
            std::this_thread::sleep_for(std::chrono::microseconds(50));
        }
        n = std::min<uint64_t>(n, kTTTRBlockRecords);
        for (uint64_t done = 0; done < n;) {
            const size_t at = m_position % m_cycle.size();
            const size_t piece = std::min<size_t>(n - done, m_cycle.size() - at);
            std::memcpy(buffer + done, m_cycle.data() + at, piece * 4);
            done += piece;
            m_position += piece;
        }
        m_delivered += n;
        *nactual = static_cast<int>(n);
        return 0;
    }
    int CTCStatus(int* over) override {
        *over = Seconds(m_start) >= m_seconds ? 1 : 0;
        return 0;
    }
    int GetAllCountRates(int* sync, int* rates) override {
        *sync = 0;
        rates[0] = rates[1] = static_cast<int>(m_rate / 2);
        return 0;
    }
    int GetElapsedMeasTime(double* elapsed) override {
        *elapsed = Seconds(m_start) * 1000;
        return 0;
    }
    int StopMeas() override { return 0; }

  private:
    const std::vector<uint32_t>& m_cycle;
    double m_rate;
    double m_seconds;
    uint64_t m_delivered = 0;
    uint64_t m_position = 0;
    Clock::time_point m_start;
};

class NullSink : public RecordSink {
  public:
    size_t Write(const uint32_t*, size_t count) override { return count; }
};

std::unique_ptr<CHistogram> NewModel() {
    static MemoryProfileStore profile;
    static HeadlessSettingsEnvironment environment;
    ModelServices s;
    s.profile = &profile;
    s.environment = &environment;
    s.setUserLocale = false;
    auto m = std::make_unique<CHistogram>(s);
    m->ResetForNewDocument();
    m->m_hw.baseResolution = 5;
    m->m_numInputChannels = 2;
    m->m_hw.numInputChannels = 2;
    m->m_tttr.mode = 2;
    m->m_tttr.acquisitionTime = 3600000;
    return m;
}

// The correlator's outputs, as the dialog registers them.
struct Outputs {
    double tau[kCorrOutputLength], g[4][kCorrOutputLength];
    double start = 0, span = 0;
    int nA = 0, nB = 0;
};
Outputs g_out;

struct Config {
    int points;
    int maskA, maskB;
    const char* name;
};
const Config kConfigs[] = {
    {2, 1, 2, "2/A1_B2"}, {8, 1, 2, "8/A1_B2"}, {32, 1, 2, "32/A1_B2"},
    {2, 3, 3, "2/AB12"},  {8, 3, 3, "8/AB12"},  {32, 3, 3, "32/AB12"},
};
constexpr int kConfigCount = 6;
double g_engineRate[kConfigCount] = {};
double g_recordingRate[kConfigCount] = {};

bool SetUpCorrelator(const Config& c) {
    const int lags = CorrInit(1, kCorrFormatT2, kUnit / kTagSeconds, kTagSeconds, g_out.tau,
                              g_out.g[0], g_out.g[1], g_out.g[2], g_out.g[3], &g_out.start,
                              &g_out.span, &g_out.nA, &g_out.nB, c.points, c.maskA, c.maskB);
    CorrRequestReset();
    return lags > 0;
}

void Engine(benchmark::State& state, int config) {
    const Config& c = kConfigs[config];
    const std::vector<uint32_t> cycle = PhotonCycle(20e6);
    std::vector<uint32_t> block(kFeedBlock);
    for (size_t i = 0; i < block.size(); ++i) block[i] = cycle[i % cycle.size()];
    CorrSetCountingThreads(1);
    CorrSetFeedNeverWaits(0);
    for (auto _ : state) {
        if (!SetUpCorrelator(c)) state.SkipWithError("CorrInit failed");
        // Blocks that continue each other: the cycle is played on from where it stopped.
        const int feeds = 24;
        size_t position = 0;
        const auto start = Clock::now();
        for (int f = 0; f < feeds; ++f) {
            for (auto& r : block) r = cycle[position++ % cycle.size()];
            CorrFeedRecords(block.data(), static_cast<int>(block.size()));
        }
        CorrWaitIdle();
        const double s = Seconds(start);
        state.SetIterationTime(s);
        g_engineRate[config] = feeds * static_cast<double>(kFeedBlock) / s;
    }
    CorrSetCountingThreads(0);
    state.counters["records_per_s"] = g_engineRate[config];
    state.counters["vs_85M"] = g_engineRate[config] / kTopRate;
}

// One recording at rate: true when the correlator took every record.
bool RecordAt(const Config& c, double rate, const std::vector<uint32_t>& cycle) {
    if (!SetUpCorrelator(c)) return false;
    auto model = NewModel();
    TTTRRunState& run = model->m_tttr;
    // A real data file for the header, whose records go to a sink that keeps nothing.
    const std::string path = "/dev/shm/ts770_bench_corr_rate_" + std::to_string(getpid());
    if (!OpenRecordingFile(run, path) || !model->WriteTTTRHeader()) return false;
    // Whole reads of 64 KiB up to the end: no short last read right behind a full one.
    const double seconds = std::ceil(rate * kTrialSeconds / 16384) * 16384 / rate;
    PacedDevice device(cycle, rate, seconds);
    NullSink sink;
    RecorderSetup setup;
    setup.device = &device;
    setup.sink = &sink;
    SetCorrelatorFeed(1);
    CorrSetFeedNeverWaits(1);
    StartTTTRWorkers(run, setup);
    RunRecorder(run)->WaitEnded(std::chrono::hours(1));
    CorrWaitIdle();
    SetCorrelatorFeed(0);
    CorrSetFeedNeverWaits(0);
    std::remove(path.c_str());
    uint64_t dropped = 0, droppedBlocks = 0;
    CorrGetDropped(&droppedBlocks, &dropped, nullptr);
    if (std::getenv("TS770_BENCH_VERBOSE") != nullptr) {
        std::fprintf(stderr, "rate %.3g: %llu records, %llu dropped in %llu blocks, error %d\n",
                     rate, static_cast<unsigned long long>(run.recordCount.load()),
                     static_cast<unsigned long long>(dropped),
                     static_cast<unsigned long long>(droppedBlocks), run.engineError.load());
    }
    return run.engineError.load() == 0 && dropped == 0 && run.recordCount.load() > 0;
}

void Recording(benchmark::State& state, int config) {
    const Config& c = kConfigs[config];
    CorrSetCountingThreads(0);  // as the program runs it
    for (auto _ : state) {
        // Halving between a rate that worked and one that did not, to within 5 %.
        double good = 0, bad = 2 * kTopRate;
        double rate = std::max(1e6, g_engineRate[config] > 0 ? g_engineRate[config] : 20e6);
        const auto start = Clock::now();
        while (bad - good > 0.05 * bad) {
            const std::vector<uint32_t> cycle = PhotonCycle(rate);
            (RecordAt(c, rate, cycle) ? good : bad) = rate;
            rate = good > 0 ? (good + bad) / 2 : rate / 2;
            if (rate < 1e5) break;
        }
        state.SetIterationTime(Seconds(start));
        g_recordingRate[config] = good;
    }
    const double reference = g_engineRate[config];
    state.counters["highest_rate"] = g_recordingRate[config];
    state.counters["vs_85M"] = g_recordingRate[config] / kTopRate;
    state.counters["vs_engine_1core"] = reference > 0 ? g_recordingRate[config] / reference : 0;
}

void UpdateHold(benchmark::State& state) {
    const Config& c = kConfigs[1];
    const double rate = 2e6;
    const std::vector<uint32_t> cycle = PhotonCycle(rate);
    double copy[4][kCorrOutputLength];
    double mean = 0, longest = 0;
    for (auto _ : state) {
        SetUpCorrelator(c);
        auto model = NewModel();
        TTTRRunState& run = model->m_tttr;
        const std::string path = "/dev/shm/ts770_bench_corr_hold_" + std::to_string(getpid());
        if (!OpenRecordingFile(run, path) || !model->WriteTTTRHeader()) {
            state.SkipWithError("no data file");
            break;
        }
        PacedDevice device(cycle, rate, 2.0);
        NullSink sink;
        RecorderSetup setup;
        setup.device = &device;
        setup.sink = &sink;
        SetCorrelatorFeed(1);
        CorrSetFeedNeverWaits(1);
        StartTTTRWorkers(run, setup);
        int n = 0;
        double total = 0;
        longest = 0;
        const auto begin = Clock::now();
        while (Seconds(begin) < 1.8) {
            const auto t0 = Clock::now();
            CorrSetAbort(1);
            for (int i = 0; i < kCorrOutputLength; ++i) {
                copy[0][i] = g_out.g[0][i];
                copy[1][i] = g_out.g[2][i];
                copy[2][i] = (g_out.g[1][i] + g_out.g[3][i]) / 2;
                copy[3][i] = g_out.tau[i];
            }
            CorrSetAbort(0);
            const double s = Seconds(t0);
            total += s;
            longest = std::max(longest, s);
            ++n;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        benchmark::DoNotOptimize(copy);
        state.SetIterationTime(total);
        RunRecorder(run)->WaitEnded(std::chrono::hours(1));
        CorrWaitIdle();
        SetCorrelatorFeed(0);
        CorrSetFeedNeverWaits(0);
        std::remove(path.c_str());
        mean = n > 0 ? total / n : 0;
    }
    state.counters["mean_hold_us"] = mean * 1e6;
    state.counters["longest_hold_us"] = longest * 1e6;
}

void PrintSummary() {
    std::printf("\nreference: 85,000,000 records/s, and the engine alone on one core\n");
    std::printf("%-10s %14s %14s %8s %10s\n", "config", "engine 1core", "recording", "vs 85M",
                "vs engine");
    for (int i = 0; i < kConfigCount; ++i) {
        std::printf("%-10s %14.0f %14.0f %8.3f %10.3f\n", kConfigs[i].name, g_engineRate[i],
                    g_recordingRate[i], g_recordingRate[i] / kTopRate,
                    g_engineRate[i] > 0 ? g_recordingRate[i] / g_engineRate[i] : 0.0);
    }
    double load[3] = {};
    if (std::FILE* f = std::fopen("/proc/loadavg", "r")) {
        if (std::fscanf(f, "%lf %lf %lf", &load[0], &load[1], &load[2]) != 3) load[0] = -1;
        std::fclose(f);
    }
    std::printf("machine load (1/5/15 min): %.2f %.2f %.2f\n", load[0], load[1], load[2]);
}

}  // namespace

int main(int argc, char** argv) {
    for (int i = 0; i < kConfigCount; ++i) {
        benchmark::RegisterBenchmark((std::string("Engine/") + kConfigs[i].name).c_str(), Engine, i)
            ->Iterations(1)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark((std::string("Recording/") + kConfigs[i].name).c_str(),
                                     Recording, i)
            ->Iterations(1)
            ->UseManualTime()
            ->Unit(benchmark::kSecond);
    }
    benchmark::RegisterBenchmark("UpdateHold", UpdateHold)->Iterations(1)->UseManualTime();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    PrintSummary();
    return 0;
}
