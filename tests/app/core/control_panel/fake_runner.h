#pragma once
// A scripted operating system for the sequencer: paths and their kinds, threads that
// can be refused, and step programs that run until the test lets them end with the
// exit code (or the start failure) it chose.

#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "process_runner.h"

class FakeRunner : public ProcessRunner {
  public:
    struct Outcome {
        int result;  // 0, -1 or -2
        int exitCode;
        std::string error;
    };

    std::map<std::string, PathKind> paths;
    bool refuseThreads = false;

    PathKind Probe(const std::string& path) override {
        auto it = paths.find(path);
        return it == paths.end() ? PathKind::Missing : it->second;
    }
    std::string SystemFolder() override { return "C:\\windows\\system32"; }
    bool StartThread(std::function<void()> body, std::string* errorText) override {
        if (refuseThreads) {
            *errorText = "CreateThread failed with error 8: Not enough memory.\n";
            return false;
        }
        std::thread(std::move(body)).detach();
        return true;
    }
    int RunAndWait(const ProgramLaunch& launch, int* exitCode, std::string* errorText) override {
        std::unique_lock<std::mutex> hold(m_lock);
        m_launches.push_back(launch);
        ++m_running;
        m_changed.notify_all();
        m_changed.wait(hold, [&] { return !m_outcomes.empty(); });
        const Outcome o = m_outcomes.front();
        m_outcomes.pop_front();
        --m_running;
        *exitCode = o.exitCode;
        *errorText = o.error;
        m_changed.notify_all();
        return o.result;
    }

    // Lets the next running (or next started) program end with this outcome.
    void Finish(Outcome o) {
        std::lock_guard<std::mutex> hold(m_lock);
        m_outcomes.push_back(std::move(o));
        m_changed.notify_all();
    }
    // Waits until n programs have been started in all.
    void WaitForLaunches(std::size_t n) {
        std::unique_lock<std::mutex> hold(m_lock);
        m_changed.wait(hold, [&] { return m_launches.size() >= n; });
    }
    std::vector<ProgramLaunch> Launches() {
        std::lock_guard<std::mutex> hold(m_lock);
        return m_launches;
    }

  private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    std::deque<Outcome> m_outcomes;
    std::vector<ProgramLaunch> m_launches;
    int m_running = 0;
};
