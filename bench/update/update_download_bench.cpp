// The update dialog's download loop against a plain WinINet read of the same archive
// from the loopback update server, in one run (Windows build, under Wine):
//   run-update-test.sh http 600 ts770-update-server update_download_bench.exe
// with TS770_UPDATE_ZIP_SIZE=100000000. Reports MB/s of both and the ratio
// download loop / plain read (goal: at least 0.8). The plain read runs with a buffer of
// 65,534 bytes and with one of a megabyte; the faster of the two in each run is that
// run's reference. A third plain side also saves what it reads to a file (one WriteFile
// per megabyte read), as the loop does; the ratio to it is printed beside the goal's
// ratio, so the file's own cost under this system is seen apart from the loop's.
// The sides run one after the other in every run (the order turning each run), so that
// the machine's load falls on all of them; each run gives its own ratios, and the
// medians, their spread and the load are printed. Only bytes actually received count.
//
// Where the loop's time goes: the loop runs through timing wrappers of its transport,
// stream, sink and hooks (which add two clock reads per call), and the plain read that
// saves times its reads and its writes; per run the seconds in the session and the HEAD
// request, in reads (with their number: the read sizer's choice), in handing blocks to
// the writing thread (which waits while the block before is still being written), in
// progress and message pump, and in closing and renaming the file.

#include <windows.h>
#include <wininet.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "bench_load.h"
#include "message_pump_win.h"
#include "update_download.h"
#include "update_flow.h"
#include "wininet_transport_win.h"

namespace {

constexpr int kRuns = 7;
constexpr std::size_t kSmallBuffer = 65534;
constexpr std::size_t kLargeBuffer = 1 << 20;

double Seconds(LARGE_INTEGER from, LARGE_INTEGER to) {
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    return static_cast<double>(to.QuadPart - from.QuadPart) /
           static_cast<double>(frequency.QuadPart);
}

LARGE_INTEGER Now() {
    LARGE_INTEGER t;
    QueryPerformanceCounter(&t);
    return t;
}

// Adds the seconds from its construction to its end to a total.
class Timed {
  public:
    explicit Timed(double& total) : m_total(total), m_start(Now()) {}
    ~Timed() { m_total += Seconds(m_start, Now()); }
    Timed(const Timed&) = delete;
    Timed& operator=(const Timed&) = delete;

  private:
    double& m_total;
    LARGE_INTEGER m_start;
};

// Seconds of one run, by part.
struct Breakdown {
    double setUp = 0;  // session, HEAD, file creation, the GET's request
    double reads = 0;
    int readCount = 0;
    double handOver = 0;  // sink writes: waiting for the block before, starting this one
    double hooks = 0;     // progress and message pump
    double finish = 0;    // closing (the last write's wait) and renaming
    double teardown = 0;  // closing the request and the session
    double blocks = 0;    // the loop's two block buffers: their first use and their release
};

class TimedStream : public update::DownloadStream {
  public:
    TimedStream(std::unique_ptr<update::DownloadStream> inner, Breakdown& b)
        : m_inner(std::move(inner)), m_b(b) {}
    ~TimedStream() override {
        Timed t(m_b.teardown);
        m_inner.reset();
    }
    bool Read(char* buffer, std::size_t capacity, std::size_t& got) override {
        Timed t(m_b.reads);
        ++m_b.readCount;
        return m_inner->Read(buffer, capacity, got);
    }

  private:
    std::unique_ptr<update::DownloadStream> m_inner;
    Breakdown& m_b;
};

class TimedTransport : public update::UpdateTransport {
  public:
    TimedTransport(update::UpdateTransport& inner, Breakdown& b) : m_inner(inner), m_b(b) {}
    bool Open() override {
        Timed t(m_b.setUp);
        return m_inner.Open();
    }
    update::FetchResult Get(const std::string& url, std::size_t limit) override {
        Timed t(m_b.setUp);
        return m_inner.Get(url, limit);
    }
    bool Head(const std::string& url, int& status, std::string& contentLength) override {
        Timed t(m_b.setUp);
        return m_inner.Head(url, status, contentLength);
    }
    std::unique_ptr<update::DownloadStream> OpenDownload(const std::string& url) override {
        Timed t(m_b.setUp);
        auto stream = m_inner.OpenDownload(url);
        if (!stream) return nullptr;
        return std::make_unique<TimedStream>(std::move(stream), m_b);
    }

  private:
    update::UpdateTransport& m_inner;
    Breakdown& m_b;
};

class TimedSink : public update::DownloadSink {
  public:
    TimedSink(update::DownloadSink& inner, Breakdown& b) : m_inner(inner), m_b(b) {}
    bool Create(const std::string& partPath) override {
        Timed t(m_b.setUp);
        return m_inner.Create(partPath);
    }
    std::size_t Write(const char* data, std::size_t size) override {
        Timed t(m_b.handOver);
        return m_inner.Write(data, size);
    }
    bool Commit(const std::string& partPath, const std::string& destination) override {
        Timed t(m_b.finish);
        return m_inner.Commit(partPath, destination);
    }
    void Discard(const std::string& partPath) override { m_inner.Discard(partPath); }

  private:
    update::DownloadSink& m_inner;
    Breakdown& m_b;
};

std::string LoadAverage() {
    const std::string line = LoadAverageLine();
    return line.empty() ? std::string("(unknown)") : line;
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n == 0 ? 0 : n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// InternetOpenUrl and InternetReadFile into one buffer, nothing else.
uint64_t PlainRead(const std::string& url, std::size_t bufferBytes) {
    uint64_t total = 0;
    HINTERNET session =
        InternetOpenA("Tessarin-770-Software", INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0);
    HINTERNET request = InternetOpenUrlA(session, url.c_str(), nullptr, 0,
                                         INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE, 0);
    std::vector<char> buffer(bufferBytes);
    DWORD read = 0;
    while (request != nullptr &&
           InternetReadFile(request, buffer.data(), static_cast<DWORD>(buffer.size()), &read) &&
           read > 0) {
        total += read;
    }
    if (request != nullptr) InternetCloseHandle(request);
    InternetCloseHandle(session);
    return total;
}

// The plain read with a megabyte buffer, each buffer written to a new file at once.
uint64_t PlainReadAndSave(const std::string& url, const std::string& destination,
                          double& readSeconds, double& writeSeconds) {
    HANDLE file = CreateFileA(destination.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return 0;
    uint64_t total = 0;
    HINTERNET session =
        InternetOpenA("Tessarin-770-Software", INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0);
    HINTERNET request = InternetOpenUrlA(session, url.c_str(), nullptr, 0,
                                         INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE, 0);
    std::vector<char> buffer(kLargeBuffer);
    DWORD read = 0;
    DWORD written = 0;
    while (request != nullptr) {
        const LARGE_INTEGER t0 = Now();
        const bool got =
            InternetReadFile(request, buffer.data(), static_cast<DWORD>(buffer.size()), &read);
        const LARGE_INTEGER t1 = Now();
        readSeconds += Seconds(t0, t1);
        if (!got || read == 0) break;
        const bool whole = WriteFile(file, buffer.data(), read, &written, nullptr) && written == read;
        writeSeconds += Seconds(t1, Now());
        if (!whole) break;
        total += read;
    }
    if (request != nullptr) InternetCloseHandle(request);
    InternetCloseHandle(session);
    CloseHandle(file);
    DeleteFileA(destination.c_str());
    return total;
}

// What the dialog does: HEAD, the part file, progress and its message pump after every
// block, the rename at the end.
uint64_t DialogLoop(const std::string& base, const std::string& url,
                    const std::string& destination, Breakdown& b) {
    {
        // What the loop's two megabyte blocks cost to make, fill once and free.
        Timed t(b.blocks);
        std::vector<char> block[2];
        for (auto& one : block) {
            one.resize(1u << 20);
            one[one.size() / 2] = 1;
        }
    }
    update::WinInetTransport wininet(base, 60000);
    update::FileDownloadSink file;
    TimedTransport transport(wininet, b);
    TimedSink sink(file, b);
    std::atomic<bool> abort{false};
    int lastProgress = -1;
    update::DownloadHooks hooks;
    hooks.chooseDestination = [&](const std::string&, std::string& dest) {
        dest = destination;
        return true;
    };
    hooks.abortRequested = &abort;
    hooks.showProgress = [&](int percent) {
        Timed t(b.hooks);
        lastProgress = percent;
    };
    update::DownloadMessagePump pump;
    hooks.pumpMessages = [&pump, &b] {
        Timed t(b.hooks);
        pump();
    };
    const auto result = update::RunDownload(transport, sink, url, base, hooks);
    {
        Timed t(b.teardown);
        wininet.Close();
    }
    if (result.end != update::DownloadEnd::kCompleted || lastProgress != 100) return 0;
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!GetFileAttributesExA(destination.c_str(), GetFileExInfoStandard, &data)) return 0;
    return (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

}  // namespace

int main() {
    const char* info = std::getenv("TS770_UPDATE_INFO");
    std::map<std::string, int> ports;
    if (info != nullptr) {
        std::ifstream in(info);
        std::string name;
        int port = 0;
        while (in >> name >> port) ports[name] = port;
    }
    if (!ports.count("main")) {
        std::fprintf(stderr, "no update server (TS770_UPDATE_INFO)\n");
        return 2;
    }
    const std::string base = "http://127.0.0.1:" + std::to_string(ports["main"]);
    const std::string url = base + "/dl/TS770-9.9.zip";
    char temp[MAX_PATH] = {};
    GetTempPathA(MAX_PATH, temp);
    const std::string destination =
        std::string(temp) + "ts770-bench-" + std::to_string(GetCurrentProcessId()) + ".zip";

    // Four sides per run: the plain read with a buffer of one block and with one of a
    // megabyte (the faster of the two is the run's reference), the loop, and the plain read
    // that saves to a file.
    const std::size_t plainBuffers[2] = {kSmallBuffer, kLargeBuffer};
    const std::string plainFile = destination + ".plain";
    std::vector<double> toPlain, toSaved, loopRates, plainRates, savedRates;
    uint64_t bytes = 0;
    std::printf("load before: %s\n", LoadAverage().c_str());
    {
        // What a clock read costs here: the loop reads the clock twice per block (for its
        // read sizer), the timing wrappers twice per call.
        constexpr int kReads = 10000;
        const LARGE_INTEGER t0 = Now();
        for (int i = 0; i < kReads; ++i) (void)std::chrono::steady_clock::now();
        const LARGE_INTEGER t1 = Now();
        for (int i = 0; i < kReads; ++i) (void)Now();
        const LARGE_INTEGER t2 = Now();
        std::printf("clock reads: steady_clock %.2f us, QueryPerformanceCounter %.2f us each\n",
                    Seconds(t0, t1) / kReads * 1e6, Seconds(t1, t2) / kReads * 1e6);
    }
    for (int run = 0; run < kRuns; ++run) {
        // The order rotates, so no side always runs on a warm connection cache.
        double rate[4] = {0, 0, 0, 0};
        uint64_t got[4] = {0, 0, 0, 0};
        Breakdown loop;
        double saveReads = 0, saveWrites = 0, loopSeconds = 0;
        for (int step = 0; step < 4; ++step) {
            const int side = (step + run) % 4;
            const LARGE_INTEGER t0 = Now();
            got[side] = side < 2    ? PlainRead(url, plainBuffers[side])
                        : side == 2 ? DialogLoop(base, url, destination, loop)
                                    : PlainReadAndSave(url, plainFile, saveReads, saveWrites);
            const double seconds = Seconds(t0, Now());
            if (side == 2) loopSeconds = seconds;
            rate[side] = got[side] / seconds / 1e6;
        }
        DeleteFileA(destination.c_str());
        if (got[0] == 0 || got[1] != got[0] || got[2] != got[0] || got[3] != got[0]) {
            std::fprintf(stderr, "run %d: plain reads %llu and %llu bytes, download loop %llu\n",
                         run, static_cast<unsigned long long>(got[0]),
                         static_cast<unsigned long long>(got[1]),
                         static_cast<unsigned long long>(got[2]));
            return 1;
        }
        bytes = got[0];
        const double plain = std::max(rate[0], rate[1]);
        toPlain.push_back(rate[2] / plain);
        toSaved.push_back(rate[2] / rate[3]);
        loopRates.push_back(rate[2]);
        plainRates.push_back(plain);
        savedRates.push_back(rate[3]);
        std::printf(
            "run %d: plain read %.1f MB/s (%zu-byte buffer), %.1f MB/s (%zu), download loop "
            "%.1f MB/s, plain read saved to a file %.1f MB/s; loop / plain %.2f, loop / saved "
            "%.2f; load %s\n",
            run, rate[0], plainBuffers[0], rate[1], plainBuffers[1], rate[2], rate[3],
            toPlain.back(), toSaved.back(), LoadAverage().c_str());
        const double rest = loopSeconds - loop.setUp - loop.reads - loop.handOver - loop.hooks -
                            loop.finish - loop.teardown - loop.blocks;
        std::printf(
            "  loop %.3f s: set-up %.3f, %d reads %.3f (%.0f KB each), handing blocks to the "
            "writer %.3f, progress and pump %.3f, close and rename %.3f, closing request and "
            "session %.3f, two blocks made and freed (timed apart) %.3f, the rest %.3f\n",
            loopSeconds, loop.setUp, loop.readCount, loop.reads,
            loop.readCount > 0 ? bytes / 1e3 / loop.readCount : 0.0, loop.handOver, loop.hooks,
            loop.finish, loop.teardown, loop.blocks, rest);
        std::printf("  plain read saved: reads %.3f s, writes %.3f s\n", saveReads, saveWrites);
    }
    auto spread = [](const std::vector<double>& v) {
        return std::make_pair(*std::min_element(v.begin(), v.end()),
                              *std::max_element(v.begin(), v.end()));
    };
    const auto plainSpread = spread(toPlain), savedSpread = spread(toSaved);
    std::printf(
        "archive %llu bytes, %d runs; medians: plain WinINet read (reference) %.1f MB/s, "
        "download loop %.1f MB/s, plain read saved to a file %.1f MB/s\n",
        static_cast<unsigned long long>(bytes), kRuns, Median(plainRates), Median(loopRates),
        Median(savedRates));
    std::printf("ratio download loop / plain read: median %.2f [%.2f, %.2f] (goal >= 0.8)\n",
                Median(toPlain), plainSpread.first, plainSpread.second);
    std::printf("ratio download loop / plain read saved to a file: median %.2f [%.2f, %.2f]\n",
                Median(toSaved), savedSpread.first, savedSpread.second);
    std::printf("load after: %s\n", LoadAverage().c_str());
    return 0;
}
