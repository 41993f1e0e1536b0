#pragma once
// Unplug and replug on request, for the launcher: command lines from a named pipe
// ("unplug N", "replug N", "unplug all", "replug all"; N counts the instruments from 0)
// and SIGUSR1 (unplug all) / SIGUSR2 (replug all). One thread serves both: the signal
// handler only writes a byte into a pipe the thread watches.
//
//   sim::PlugControl control(bus, {0, 1});       // the bus numbers of the instruments
//   control.ListenOn("/tmp/ts770.ctl", &error);  // makes the named pipe
//   control.CatchSignals();

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "emulated_usb_bus.h"

namespace sim {

class PlugControl {
  public:
    PlugControl(EmulatedUsbBus& bus, std::vector<int> busNumbers);
    ~PlugControl();  // stops the thread, removes the named pipe
    PlugControl(const PlugControl&) = delete;
    PlugControl& operator=(const PlugControl&) = delete;

    // Runs one command line; returns "" or what was wrong with it.
    std::string Execute(const std::string& line);
    bool Unplug(int instrument);
    bool Replug(int instrument);

    // Makes the named pipe at `path` and starts reading commands from it.
    bool ListenOn(const std::string& path, std::string* error);
    // SIGUSR1 and SIGUSR2 unplug and replug every instrument from now on.
    bool CatchSignals(std::string* error);

  private:
    bool StartThread(std::string* error);
    void Serve();
    void TakeCommands();

    EmulatedUsbBus& bus_;
    std::mutex mutex_;
    std::vector<int> busNumbers_;  // current bus number of each instrument
    std::vector<bool> plugged_;
    std::string path_;
    std::atomic<int> fifo_{-1};  // the named pipe, once listened on
    int wake_[2] = {-1, -1};     // signals and the stop request
    std::string pending_;        // a command line read in part
    std::atomic<bool> stopping_{false};
    std::thread thread_;
};

}  // namespace sim
