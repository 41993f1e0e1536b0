#pragma once
// Processor time of every thread of a running process, by thread name, sampled from
// /proc/PID/task/*/schedstat (nanoseconds on a processor; the tick-based utime of
// /proc/PID/stat undercounts a busy thread on a virtual machine). A thread's last sample
// is its figure: sampled often while the process runs, it misses at most the last
// interval of a thread that ends.

#include <dirent.h>
#include <sys/types.h>

#include <cstdint>
#include <fstream>
#include <map>
#include <string>

class ThreadTimes {
  public:
    // Reads every thread of `pid` once more.
    void Sample(pid_t pid) {
        const std::string dir = "/proc/" + std::to_string(pid) + "/task";
        DIR* tasks = opendir(dir.c_str());
        if (tasks == nullptr) return;
        while (const dirent* entry = readdir(tasks)) {
            if (entry->d_name[0] == '.') continue;
            const std::string task = dir + "/" + entry->d_name;
            std::string name;
            uint64_t ns = 0;
            std::ifstream comm(task + "/comm");
            std::ifstream schedstat(task + "/schedstat");
            if (!std::getline(comm, name) || !(schedstat >> ns)) continue;
            Thread& t = threads_[entry->d_name];
            t.name = name;
            if (ns > t.ns) t.ns = ns;
        }
        closedir(tasks);
    }

    // Seconds on a processor of the threads called `name` together.
    double Seconds(const std::string& name) const {
        uint64_t ns = 0;
        for (const auto& entry : threads_) {
            if (entry.second.name == name) ns += entry.second.ns;
        }
        return static_cast<double>(ns) * 1e-9;
    }

    // Seconds of every thread together.
    double TotalSeconds() const {
        uint64_t ns = 0;
        for (const auto& entry : threads_) ns += entry.second.ns;
        return static_cast<double>(ns) * 1e-9;
    }

  private:
    struct Thread {
        std::string name;
        uint64_t ns = 0;
    };
    std::map<std::string, Thread> threads_;  // by thread id
};
