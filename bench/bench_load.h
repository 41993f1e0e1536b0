#pragma once
// The machine's load average, printed beside every benchmark figure: on a shared machine
// the load changes what a figure means.

#include <cstdio>
#include <string>

// The line of /proc/loadavg as it reads (empty where there is none). Under Wine the
// Linux host's file shows through drive Z:; on Windows itself there is none.
inline std::string LoadAverageLine() {
#ifdef _WIN32
    const char* path = "Z:\\proc\\loadavg";
#else
    const char* path = "/proc/loadavg";
#endif
    std::string line;
    if (std::FILE* f = std::fopen(path, "r")) {
        char text[128] = {};
        if (std::fgets(text, sizeof text, f) != nullptr) line = text;
        std::fclose(f);
    }
    while (!line.empty() && line.back() == '\n') line.pop_back();
    return line;
}

// The one-minute load average (-1 where unknown).
inline double LoadAverage1() {
    double load = -1;
    if (std::sscanf(LoadAverageLine().c_str(), "%lf", &load) != 1) load = -1;
    return load;
}
