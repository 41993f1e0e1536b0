#pragma once
// For tests under Wine: holds the prefix's Wine server still for a while, as another
// program that keeps it busy does (truncating or deleting a file of gigabytes took it over
// a second on a disk that wrote hard). The helper hold-wine-server.sh, a Linux program
// started through Wine, stops the server and lets it run again.
#include <windows.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

namespace wine_hold {

inline constexpr double kHoldSeconds = 1.5;

// Wine's own way to run a Linux program: argv, and whether to wait for its end.
using UnixSpawn = long(__cdecl*)(char* const* argv, int wait);

inline UnixSpawn WineUnixSpawn() {
    HMODULE ntdll = GetModuleHandleA("ntdll.dll");
    if (ntdll == nullptr) return nullptr;
    return reinterpret_cast<UnixSpawn>(
        reinterpret_cast<void*>(GetProcAddress(ntdll, "__wine_unix_spawnvp")));
}

inline bool UnderWine() {
    HMODULE ntdll = GetModuleHandleA("ntdll.dll");
    return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

// A Linux path for the helper's answer, in the prefix (empty when there is no prefix).
inline std::string ResultPath(const char* name) {
    char prefix[MAX_PATH] = {};
    if (GetEnvironmentVariableA("WINEPREFIX", prefix, MAX_PATH) == 0) return {};
    return std::string(prefix) + "/" + name + "-" + std::to_string(GetCurrentProcessId());
}

// Runs the helper to its end (the server held and running again): whether it held it.
// The helper writes "held" into `result`, a Linux path.
inline bool HoldServer(UnixSpawn spawn, const std::string& result) {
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
inline void Spin(std::chrono::microseconds time) {
    const auto end = std::chrono::steady_clock::now() + time;
    while (std::chrono::steady_clock::now() < end) std::this_thread::yield();
}

// What a run of steps showed while the server was held.
struct HeldRun {
    bool held = false;       // the helper held the server
    int steps = 0;           // steps run meanwhile
    double longest = 0;      // seconds of the longest step
};

// Holds the server and meanwhile runs step() every few milliseconds, timing each, until
// the hold is over. A step that waited for the server takes the whole hold.
template <class Step>
HeldRun RunWhileHeld(const std::string& result, Step step) {
    HeldRun run;
    const UnixSpawn spawn = WineUnixSpawn();
    if (spawn == nullptr) return run;
    std::atomic<bool> over{false};
    std::thread holder([&] {
        run.held = HoldServer(spawn, result);
        over = true;
    });
    while (!over) {
        const auto before = std::chrono::steady_clock::now();
        step();
        const std::chrono::duration<double> spent = std::chrono::steady_clock::now() - before;
        if (spent.count() > run.longest) run.longest = spent.count();
        ++run.steps;
        Spin(std::chrono::milliseconds(3));
    }
    holder.join();
    return run;
}

}  // namespace wine_hold
