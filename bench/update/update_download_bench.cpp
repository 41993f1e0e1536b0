// The update dialog's download loop against a plain WinINet read of the same archive
// from the loopback update server, in one run (Windows build, under Wine):
//   run-update-test.sh http 600 ts770-update-server update_download_bench.exe
// with TS770_UPDATE_ZIP_SIZE=100000000. Reports MB/s of both and the ratio
// download loop / plain read (goal: at least 0.8). The plain read runs with a buffer of
// 65,534 bytes and with one of a megabyte; the faster is the reference. Each
// side runs five times in turn; the best of each counts. Only bytes actually received
// count. A third plain side also saves what it reads to a file (one WriteFile per
// megabyte read), as the loop does; the ratio to it is printed beside the goal's ratio, so
// the file's own cost under this system is seen apart from the loop's.

#include <windows.h>
#include <wininet.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "message_pump_win.h"
#include "update_download.h"
#include "update_flow.h"
#include "wininet_transport_win.h"

namespace {

constexpr int kRuns = 5;
constexpr std::size_t kSmallBuffer = 65534;
constexpr std::size_t kLargeBuffer = 1 << 20;

double Seconds(LARGE_INTEGER from, LARGE_INTEGER to) {
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    return static_cast<double>(to.QuadPart - from.QuadPart) /
           static_cast<double>(frequency.QuadPart);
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
uint64_t PlainReadAndSave(const std::string& url, const std::string& destination) {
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
    while (request != nullptr &&
           InternetReadFile(request, buffer.data(), static_cast<DWORD>(buffer.size()), &read) &&
           read > 0 && WriteFile(file, buffer.data(), read, &written, nullptr) && written == read) {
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
                    const std::string& destination) {
    update::WinInetTransport transport(base, 60000);
    update::FileDownloadSink sink;
    std::atomic<bool> abort{false};
    int lastProgress = -1;
    update::DownloadHooks hooks;
    hooks.chooseDestination = [&](const std::string&, std::string& dest) {
        dest = destination;
        return true;
    };
    hooks.abortRequested = &abort;
    hooks.showProgress = [&](int percent) { lastProgress = percent; };
    update::DownloadMessagePump pump;
    hooks.pumpMessages = [&pump] { pump(); };
    const auto result = update::RunDownload(transport, sink, url, base, hooks);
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
    // megabyte (the faster of the two is the reference), the loop, and the plain read that
    // saves to a file.
    const std::size_t plainBuffers[2] = {kSmallBuffer, kLargeBuffer};
    const std::string plainFile = destination + ".plain";
    double bestPlain[2] = {0, 0};
    double bestLoop = 0;
    double bestPlainSaved = 0;
    uint64_t bytes = 0;
    for (int run = 0; run < kRuns; ++run) {
        // The order rotates, so no side always runs on a warm connection cache.
        double rate[4] = {0, 0, 0, 0};
        uint64_t got[4] = {0, 0, 0, 0};
        for (int step = 0; step < 4; ++step) {
            const int side = (step + run) % 4;
            LARGE_INTEGER t0, t1;
            QueryPerformanceCounter(&t0);
            got[side] = side < 2    ? PlainRead(url, plainBuffers[side])
                        : side == 2 ? DialogLoop(base, url, destination)
                                    : PlainReadAndSave(url, plainFile);
            QueryPerformanceCounter(&t1);
            rate[side] = got[side] / Seconds(t0, t1) / 1e6;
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
        bestPlain[0] = std::max(bestPlain[0], rate[0]);
        bestPlain[1] = std::max(bestPlain[1], rate[1]);
        bestLoop = std::max(bestLoop, rate[2]);
        bestPlainSaved = std::max(bestPlainSaved, rate[3]);
        std::printf(
            "run %d: plain read %.1f MB/s (%zu-byte buffer), %.1f MB/s (%zu), download loop "
            "%.1f MB/s, plain read saved to a file %.1f MB/s\n",
            run, rate[0], plainBuffers[0], rate[1], plainBuffers[1], rate[2], rate[3]);
    }
    const double reference = std::max(bestPlain[0], bestPlain[1]);
    std::printf(
        "archive %llu bytes; best plain WinINet read (reference) %.1f MB/s; best download loop "
        "%.1f MB/s\n",
        static_cast<unsigned long long>(bytes), reference, bestLoop);
    std::printf("ratio download loop / plain read: %.2f (goal >= 0.8)\n", bestLoop / reference);
    std::printf("ratio download loop / plain read saved to a file (%.1f MB/s): %.2f\n",
                bestPlainSaved, bestLoop / bestPlainSaved);
    return 0;
}
