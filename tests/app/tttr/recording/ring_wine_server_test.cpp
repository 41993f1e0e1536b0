// Under Wine: the measuring thread hands its reads to the writing thread while the Wine
// server stands still, as it does while another program keeps it busy (truncating or
// deleting a file of gigabytes took it over a second on a disk that wrote hard). A
// hand-off through the server waited all that time, while the instrument's FIFO filled.
// A helper (hold-wine-server.sh, a Linux program started through Wine) holds the
// prefix's server for a while; meanwhile this test commits reads to the ring, with the
// writing thread waiting for each, as the recording does.
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <chrono>
#include <string>
#include <thread>

#include "recorder_platform.h"
#include "tttr_ring.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kRead = kTTTRBlockRecords / 4;
constexpr double kHoldSeconds = 1.5;

// Wine's own way to run a Linux program: argv, and whether to wait for its end.
using UnixSpawn = long(__cdecl*)(char* const* argv, int wait);

UnixSpawn WineUnixSpawn() {
    HMODULE ntdll = GetModuleHandleA("ntdll.dll");
    if (ntdll == nullptr) return nullptr;
    return reinterpret_cast<UnixSpawn>(
        reinterpret_cast<void*>(GetProcAddress(ntdll, "__wine_unix_spawnvp")));
}

bool UnderWine() {
    HMODULE ntdll = GetModuleHandleA("ntdll.dll");
    return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

// Runs the helper to its end (the server held and running again): whether it held it.
// The helper writes "held" into `result`, a Linux path.
bool HoldServer(UnixSpawn spawn, const std::string& result) {
    std::string sh = "/bin/sh";
    std::string script = TS770_HOLD_WINE_SERVER;
    std::string seconds = std::to_string(kHoldSeconds);
    std::string out = result;
    char* argv[] = {&sh[0], &script[0], &seconds[0], &out[0], nullptr};
    spawn(argv, 1);
    FILE* f = std::fopen(("Z:" + result).c_str(), "r");
    if (f == nullptr) return false;
    char text[8] = {};
    const bool held = std::fgets(text, sizeof(text), f) != nullptr && std::string(text) == "held\n";
    std::fclose(f);
    std::remove(("Z:" + result).c_str());
    return held;
}

// Waits without the Wine server (a sleep might ask it).
void Spin(std::chrono::microseconds time) {
    const auto end = Clock::now() + time;
    while (Clock::now() < end) std::this_thread::yield();
}

}  // namespace

TEST(TTTRRingUnderWine, ReadsAreHandedOverWhileTheWineServerIsHeld) {
    if (!UnderWine()) GTEST_SKIP() << "not under Wine: no Wine server to hold";
    const UnixSpawn spawn = WineUnixSpawn();
    ASSERT_NE(spawn, nullptr) << "this Wine runs no Linux program";
    char temp[MAX_PATH] = {};
    ASSERT_NE(GetEnvironmentVariableA("WINEPREFIX", temp, MAX_PATH), 0u);
    const std::string result =
        std::string(temp) + "/ring-hold-" + std::to_string(GetCurrentProcessId());

    TTTRRing& ring = ProcessTTTRRing();
    ASSERT_EQ(ring.Init(SystemRecorderPlatform()), 0);
    std::atomic<bool> done{false};
    std::atomic<int> taken{0};
    std::thread writer([&] {  // as the writing thread waits for the next read
        const uint32_t* records = nullptr;
        int count = 0;
        while (!done) {
            if (ring.Take(&records, &count)) {
                ++taken;
            } else {
                ring.WaitForBlock(20);
            }
        }
    });
    std::atomic<bool> over{false};
    bool held = false;
    std::thread holder([&] {
        held = HoldServer(spawn, result);
        over = true;
    });

    // Reads at the top rate's pace until the hold is over, each one committed while
    // the writing thread waits for it.
    Clock::duration longest{};
    int committed = 0;
    while (!over) {
        const auto before = Clock::now();
        if (uint32_t* at = ring.FreeBlock()) {
            at[0] = static_cast<uint32_t>(committed);
            ring.Commit(kRead);
            ++committed;
        }
        const auto spent = Clock::now() - before;
        if (spent > longest) longest = spent;
        Spin(std::chrono::milliseconds(3));
    }
    holder.join();
    done = true;
    writer.join();
    ring.EndRun();

    ASSERT_TRUE(held) << "the helper found no Wine server of this prefix to hold";
    // A hand-off that waited for the server took the whole hold; one that did not, a
    // moment (a tenth of the hold leaves room for a loaded machine).
    EXPECT_LT(std::chrono::duration<double>(longest).count(), kHoldSeconds / 10);
    EXPECT_GT(committed, 0);
    EXPECT_GT(taken.load(), 0);
}
