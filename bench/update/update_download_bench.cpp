// The update dialog's download loop against a plain WinINet read of the same archive
// from the loopback update server, in one run (Windows build, under Wine):
//   run-update-test.sh http 600 ts770-update-server update_download_bench.exe
// with TS770_UPDATE_ZIP_SIZE=100000000. Reports MB/s of both and the ratio
// download loop / plain read (goal: at least 0.8). Each side runs five times in turn;
// the best of each counts. Only bytes actually received count.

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

double Seconds(LARGE_INTEGER from, LARGE_INTEGER to) {
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    return static_cast<double>(to.QuadPart - from.QuadPart) /
           static_cast<double>(frequency.QuadPart);
}

// InternetOpenUrl and InternetReadFile into one buffer, nothing else.
uint64_t PlainRead(const std::string& url) {
    uint64_t total = 0;
    HINTERNET session =
        InternetOpenA("Tessarin-770-Software", INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0);
    HINTERNET request = InternetOpenUrlA(session, url.c_str(), nullptr, 0,
                                         INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE, 0);
    std::vector<char> buffer(update::kDownloadBlockBytes);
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

    double bestPlain = 0;
    double bestLoop = 0;
    uint64_t bytes = 0;
    for (int run = 0; run < kRuns; ++run) {
        // The order alternates, so neither side always runs on a warm connection cache.
        LARGE_INTEGER p0, p1, l0, l1;
        uint64_t plain = 0;
        uint64_t loop = 0;
        for (int side = 0; side < 2; ++side) {
            if ((side + run) % 2 == 0) {
                QueryPerformanceCounter(&p0);
                plain = PlainRead(url);
                QueryPerformanceCounter(&p1);
            } else {
                QueryPerformanceCounter(&l0);
                loop = DialogLoop(base, url, destination);
                QueryPerformanceCounter(&l1);
            }
        }
        DeleteFileA(destination.c_str());
        if (plain == 0 || loop != plain) {
            std::fprintf(stderr, "run %d: plain read %llu bytes, download loop %llu bytes\n", run,
                         static_cast<unsigned long long>(plain),
                         static_cast<unsigned long long>(loop));
            return 1;
        }
        bytes = plain;
        bestPlain = std::max(bestPlain, plain / Seconds(p0, p1) / 1e6);
        bestLoop = std::max(bestLoop, loop / Seconds(l0, l1) / 1e6);
        std::printf("run %d: plain read %.1f MB/s, download loop %.1f MB/s\n", run,
                    plain / Seconds(p0, p1) / 1e6, loop / Seconds(l0, l1) / 1e6);
    }
    std::printf(
        "archive %llu bytes; best plain WinINet read (reference) %.1f MB/s; best download loop "
        "%.1f MB/s\n",
        static_cast<unsigned long long>(bytes), bestPlain, bestLoop);
    std::printf("ratio download loop / plain read: %.2f (goal >= 0.8)\n", bestLoop / bestPlain);
    return 0;
}
