// Reading measurement files, each as a ratio to a memcpy of the same number of
// bytes measured in the same run (both from memory: the files sit in the page
// cache after the first pass). Load and memcpy are timed pair by pair, one right
// after the other (the order turned about every pair), so that the machine's load
// falls on both; each pair gives a ratio, and the median, the spread and the load
// are printed.
//
//   BM_MemcpyReference/<MiB>: the memcpy alone, copied in pieces of at most 64 MiB
//                             between buffers much larger than the caches.
//   BM_LoadHistogramFile:     CHistogram::ReadFile of a 512-curve .bhu (128 MiB of
//                             counts and a 26,000-tag header). Goal: ratio >= 1/3.
//   BM_LoadT3File:            CHistogram::ReadFile of a 1 GiB T3 .btu, all records
//                             histogrammed. Goal: ratio >= 1/4 (about 6 x 85 M records/s).

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench_load.h"
#include "file_pos.h"
#include "header_checksum.h"
#include "headless_model.h"
#include "histogram.h"
#include "measurement_files.h"
#include "memory_profile_store.h"
#include "settings_environment.h"
#include "tagged_file.h"

namespace {

constexpr size_t kPiece = size_t{64} << 20;

struct TempPath {
    std::string path;
    explicit TempPath(const char* name)
        : path(std::string(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") +
               "/ts770_bench_" + std::to_string(getpid()) + "_" + name) {}
    ~TempPath() { std::remove(path.c_str()); }
};

std::unique_ptr<CHistogram> NewModel() {
    static MemoryProfileStore profile;
    static HeadlessSettingsEnvironment environment;
    auto m = NewHeadlessModel(HeadlessServices(profile, environment));
    CopyFixedText(m->m_hw.model, "Tessarin 770");
    m->m_hw.baseResolution = 5;
    m->m_hw.sync.divider = 1;
    m->m_meas.resolution = 5;
    m->m_instrument.numInputChannels = 2;
    m->m_hw.numInputChannels = 2;
    m->m_hw.inputEnableMask = 3;
    return m;
}

// Seconds of one memcpy of `bytes`, in 64 MiB pieces.
double MemcpySeconds(size_t bytes) {
    static std::vector<uint8_t> from(kPiece, 1), to(kPiece, 0);
    const auto t0 = std::chrono::steady_clock::now();
    for (size_t done = 0; done < bytes; done += kPiece) {
        std::memcpy(to.data(), from.data(), std::min(kPiece, bytes - done));
        benchmark::ClobberMemory();
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n == 0 ? 0 : n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

const std::string& HistogramFile() {
    static TempPath path("512curves.bhu");
    static bool written = [] {
        auto m = NewModel();
        std::mt19937 rng(1);
        for (int b = 0; b < kCurveBlocks; ++b) {
            uint32_t* counts = m->AllocateCountBuffer(b);
            for (int i = 0; i < kHistogramBins; ++i) counts[i] = rng() & 0xFFFF;
            CurveRecord& c = m->m_curves[static_cast<size_t>(b)];
            c.hardware = m->m_hw;
            c.channelIndex = b & 1;
            c.resolution = 5;
            c.numberOfBins = kHistogramBins;
            m->m_blockValid[b] = 1;
        }
        FILE* f = std::fopen(path.path.c_str(), "wb+");
        bool ok = f != nullptr && WriteHistogramFile(*m, f);
        if (f != nullptr) std::fclose(f);
        return ok;
    }();
    (void)written;
    return path.path;
}

const std::string& T3File() {
    static TempPath path("1GiB.btu");
    static bool written = [] {
        auto m = NewModel();
        m->m_tttr.mode = 3;
        m->m_tttr.syncRate = 40000000;
        m->m_tttr.elapsedTime = 1000;
        FILE* f = std::fopen(path.path.c_str(), "wb+");
        if (f == nullptr) return false;
        m->m_tttr.dataFile = f;
        bool ok = WriteTTTRHeader(*m);
        m->m_tttr.dataFile = nullptr;
        const int64_t p = m->m_tttr.tagPositions.headerLength;
        // Decays on two channels, a sync overflow every 1024 syncs.
        std::vector<uint32_t> block(1u << 20);
        std::mt19937 rng(2);
        std::exponential_distribution<double> decay(1.0 / 2000);
        uint32_t nsync = 0;
        for (size_t i = 0; i < block.size(); ++i) {
            nsync += rng() % 3;
            if (nsync >= 1024) {
                nsync -= 1024;
                block[i] = 0xFE000001u;
                continue;
            }
            uint32_t dtime = static_cast<uint32_t>(decay(rng)) & 0x7FFF;
            block[i] = ((rng() & 1u) << 25) | (dtime << 10) | nsync;
        }
        const uint64_t records = (uint64_t{1} << 30) / 4;
        for (uint64_t done = 0; ok && done < records; done += block.size()) {
            ok = std::fwrite(block.data(), 4, block.size(), f) == block.size();
        }
        ok = ok && FileSeek64(f, m->m_tttr.tagPositions.numberOfRecords) &&
             TffWriteTag(f, TAGROW_TTResult_NumberOfRecords, -1, static_cast<double>(records), 0,
                         nullptr, 0, nullptr) == 0 &&
             WriteFileChecksum(f, p) == 1;
        return std::fclose(f) == 0 && ok;
    }();
    (void)written;
    return path.path;
}

bool LoadOnce(CHistogram& model, const std::string& path, int kind, double& seconds) {
    const auto t0 = std::chrono::steady_clock::now();
    FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) return false;
    model.m_docState.fileKind = kind;
    const bool ok = ReadFile(model, f);
    std::fclose(f);
    seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    return ok;
}

void Load(benchmark::State& state, const std::string& path, int kind, const char* name) {
    auto model = NewModel();
    FILE* probe = std::fopen(path.c_str(), "rb");
    if (probe == nullptr) {
        state.SkipWithError("no test file");
        return;
    }
    const int64_t bytes = FileSize64(probe);
    std::fclose(probe);
    MemcpySeconds(kPiece);  // the buffers' first touch is not part of the reference
    // Two untimed loads first: they bring the file into the page cache and give the
    // model and the loader their count buffers (a fresh process pays page faults
    // for those once).
    double seconds = 0;
    for (int warm = 0; warm < 2; ++warm) (void)LoadOnce(*model, path, kind, seconds);
    std::vector<double> loads, copies, ratios;
    for (auto _ : state) {
        double load = 0, copy = 0;
        const bool copyFirst = loads.size() % 2 == 0;
        if (copyFirst) copy = MemcpySeconds(static_cast<size_t>(bytes));
        if (!LoadOnce(*model, path, kind, load)) state.SkipWithError("load failed");
        if (!copyFirst) copy = MemcpySeconds(static_cast<size_t>(bytes));
        loads.push_back(load);
        copies.push_back(copy);
        ratios.push_back(copy / load);
    }
    const double perLoad = Median(loads);
    const double ratio = Median(ratios);
    const double low = *std::min_element(ratios.begin(), ratios.end());
    const double high = *std::max_element(ratios.begin(), ratios.end());
    state.SetBytesProcessed(state.iterations() * bytes);
    state.counters["memcpy_GBps"] = static_cast<double>(bytes) / Median(copies) / 1e9;
    state.counters["load_GBps"] = static_cast<double>(bytes) / perLoad / 1e9;
    state.counters["ratio_to_memcpy"] = ratio;
    state.counters["ratio_min"] = low;
    state.counters["ratio_max"] = high;
    if (kind == TFF_KIND_TTTR) {
        state.counters["Mrecords_per_s"] = static_cast<double>(bytes) / 4 / perLoad / 1e6;
        state.counters["x_85M"] = static_cast<double>(bytes) / 4 / perLoad / 85e6;
    }
    std::printf("%s: %zu pairs, load / memcpy of the same bytes: median %.3f [%.3f, %.3f]; "
                "load %.2f GB/s, memcpy %.2f GB/s (medians); load %s\n",
                name, ratios.size(), ratio, low, high,
                static_cast<double>(bytes) / perLoad / 1e9,
                static_cast<double>(bytes) / Median(copies) / 1e9, LoadAverageLine().c_str());
}

void BM_MemcpyReference(benchmark::State& state) {
    const size_t bytes = static_cast<size_t>(state.range(0)) << 20;
    MemcpySeconds(kPiece);  // the buffers' first touch is not part of the reference
    for (auto _ : state) benchmark::DoNotOptimize(MemcpySeconds(bytes));
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes));
}
BENCHMARK(BM_MemcpyReference)->Arg(128)->Arg(1024)->Unit(benchmark::kMillisecond);

void BM_LoadHistogramFile(benchmark::State& state) {
    Load(state, HistogramFile(), TFF_KIND_HISTOGRAM, "histogram file");
}
BENCHMARK(BM_LoadHistogramFile)->Unit(benchmark::kMillisecond)->Iterations(12);

void BM_LoadT3File(benchmark::State& state) {
    Load(state, T3File(), TFF_KIND_TTTR, "T3 file");
}
BENCHMARK(BM_LoadT3File)->Unit(benchmark::kMillisecond)->Iterations(8);

}  // namespace
