// ts770-emulate: runs a command with emulated Tessarin 770 instruments attached, as
// umockdev-run does with recorded devices. The instruments live in this process; the
// command (and every process it starts, Wine included) reaches them through umockdev's
// preload library and the real libusb.

#include <malloc.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <vector>

#include "complete_instrument.h"
#include "emulated_usb_bus.h"
#include "launcher_options.h"
#include "plug_control.h"

namespace {

volatile sig_atomic_t g_child = 0;

void ForwardSignal(int signal) {
    if (g_child > 0) kill(g_child, signal);
}

void InstallForwarding() {
    struct sigaction action = {};
    action.sa_handler = ForwardSignal;
    sigemptyset(&action.sa_mask);
    for (int s : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) sigaction(s, &action, nullptr);
}

int RunCommand(const sim::EmulatedUsbBus& bus, const std::vector<std::string>& command) {
    std::vector<std::string> env = bus.ChildEnvironment();
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::vector<std::string> args = command;
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);

    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), envp.data());
    if (rc != 0) {
        std::fprintf(stderr, "ts770-emulate: cannot run %s\n", argv[0]);
        return 127;
    }
    g_child = pid;
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return 1;
    }
    g_child = 0;
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    return 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
}

int Main(int argc, char** argv) {
    sim::LauncherOptions options;
    std::string error;
    if (!sim::ParseLauncherOptions(argc, argv, &options, &error)) {
        std::fprintf(stderr, "ts770-emulate: %s\n%s", error.c_str(), sim::LauncherUsage());
        return 2;
    }
    if (options.help) {
        std::fputs(sim::LauncherUsage(), stdout);
        return 0;
    }
    // The bus needs umockdev's preload library in this process too.
    sim::EmulatedUsbBus::EnsurePreload(argv);
    // Clients in other processes get their 4 MiB transfers through umockdev's copy
    // protocol; keep such blocks on the heap instead of mapping and unmapping each one.
    mallopt(M_MMAP_THRESHOLD, 64 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 256 * 1024 * 1024);

    sim::EmulatedUsbBus bus;
    sim::UsbLinkOptions link;
    link.bytesPerSecond = options.bytesPerSecond;
    // Measurements on the host's clock, records made as the host reads them: the
    // histogramming generator in histogramming mode, the time-tagged one (markers,
    // overflows, event filter) in T2 and T3.
    std::vector<std::unique_ptr<sim::CompleteInstrument>> instruments;
    std::vector<int> busNumbers;
    for (int i = 0; i < options.instruments; ++i) {
        sim::CompleteInstrumentOptions o;
        o.device.serialNumber = options.firstSerial + static_cast<unsigned>(i);
        o.device.bulkMaxPacket = static_cast<uint16_t>(options.bulkMaxPacket);
        o.signals = options.signals;
        o.hostClock = true;
        o.referenceMissing = options.referenceMissing;
        instruments.push_back(std::make_unique<sim::CompleteInstrument>(o));
        busNumbers.push_back(bus.AddInstrument(instruments.back()->Shared(), link));
    }
    sim::PlugControl control(bus, busNumbers);
    if ((!options.controlPath.empty() && !control.ListenOn(options.controlPath, &error)) ||
        !control.CatchSignals(&error)) {
        std::fprintf(stderr, "ts770-emulate: %s\n", error.c_str());
        return 1;
    }
    InstallForwarding();
    return RunCommand(bus, options.command);
}

}  // namespace

int main(int argc, char** argv) {
    try {
        return Main(argc, argv);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "ts770-emulate: %s\n", e.what());
        return 1;
    }
}
