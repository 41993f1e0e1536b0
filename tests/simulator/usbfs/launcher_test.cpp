// ts770-emulate: its command line, and commands (and their children) that reach the
// emulated Tessarin 770 instruments through libusb.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <string>

#include "launcher_options.h"
#include "tessarin770.h"

#ifndef USBEMU_LAUNCHER
#error "USBEMU_LAUNCHER and USBEMU_CLAIM_HELPER: paths of the programs"
#endif

namespace {

// Puts the program name in front as argv[0], so each case lists only the arguments.
bool Parse(std::vector<const char*> args, sim::LauncherOptions* options, std::string* error) {
    args.insert(args.begin(), "ts770-emulate");
    return sim::ParseLauncherOptions(static_cast<int>(args.size()), args.data(), options, error);
}

// The speed picks the bulk packet size and default rate: high gives 512 and 40e6, full gives 64,
// where --rate usb3 restores 400e6; unlimited gives 0 and a bare 12.5 means 12.5e6. Arguments
// after the program count as command words, including a -n 9 after --.
TEST(LauncherOptions, DefaultsAndValues) {
    struct Case {
        std::vector<const char*> args;
        int instruments;
        unsigned packet;
        double rate;
        unsigned serial;
        size_t commandWords;
    } cases[] = {
        {{"prog"}, 1, 1024, 400e6, 1000001, 1},
        {{"-n", "3", "--", "prog", "-n", "9"}, 3, 1024, 400e6, 1000001, 3},
        {{"--speed", "high", "prog"}, 1, 512, 40e6, 1000001, 1},
        {{"--speed", "full", "--rate", "usb3", "prog"}, 1, 64, 400e6, 1000001, 1},
        {{"--rate", "unlimited", "--instruments", "8", "prog"}, 8, 1024, 0, 1000001, 1},
        {{"--rate", "12.5", "--serial", "1000123", "prog", "a"}, 1, 1024, 12.5e6, 1000123, 2},
    };
    for (const auto& c : cases) {
        sim::LauncherOptions o;
        std::string error;
        ASSERT_TRUE(Parse(c.args, &o, &error)) << error;
        EXPECT_EQ(c.instruments, o.instruments);
        EXPECT_EQ(c.packet, o.bulkMaxPacket);
        EXPECT_DOUBLE_EQ(c.rate, o.bytesPerSecond);
        EXPECT_EQ(c.serial, o.firstSerial);
        EXPECT_EQ(c.commandWords, o.command.size());
    }
}

TEST(LauncherOptions, SignalsAndControl) {
    sim::LauncherOptions o;
    std::string error;
    // Suffixes scale rates (80M, 400k), while --delay 3 and --decay 0.5 become 3000 and 500
    // picoseconds.
    ASSERT_TRUE(Parse({"--sync-rate", "80M", "--input-rate", "400k,2.5e6", "--inputs", "1",
                       "--delay", "3", "--decay", "0.5", "--marker-rate", "1k", "--seed", "42",
                       "--no-reference", "--control", "/tmp/x.ctl", "prog"},
                      &o, &error))
        << error;
    EXPECT_DOUBLE_EQ(80e6, o.signals.syncHz);
    EXPECT_DOUBLE_EQ(400e3, o.signals.channelHz[0]);
    EXPECT_DOUBLE_EQ(2.5e6, o.signals.channelHz[1]);
    EXPECT_EQ(1, o.signals.inputs);
    EXPECT_DOUBLE_EQ(3000, o.signals.delayPs);
    EXPECT_DOUBLE_EQ(500, o.signals.decayPs[0]);  // one value sets both inputs
    EXPECT_DOUBLE_EQ(500, o.signals.decayPs[1]);
    EXPECT_DOUBLE_EQ(1e3, o.signals.markerHz);
    EXPECT_EQ(42u, o.signals.seed);
    EXPECT_TRUE(o.referenceMissing);
    EXPECT_EQ("/tmp/x.ctl", o.controlPath);
    // Every option is in the help text.
    const std::string usage = sim::LauncherUsage();
    for (const char* name :
         {"--sync-rate", "--input-rate", "--inputs", "--delay", "--decay", "--marker-rate",
          "--seed", "--no-reference", "--control", "SIGUSR1", "unplug N"})
        EXPECT_NE(std::string::npos, usage.find(name)) << name;
}

TEST(LauncherOptions, RefusesBadArguments) {
    const std::vector<std::vector<const char*>> bad = {
        {},                   // no command
        {"-n", "0", "prog"},  // too few
        {"-n", "9", "prog"},  // more than the library's eight indices
        {"-n", "2x", "prog"},
        {"-n"},  // value missing
        {"--speed", "warp", "prog"},
        {"--rate", "-5", "prog"},
        {"--rate", "fast", "prog"},
        {"--serial", "0", "prog"},
        {"--verbose", "prog"},
        {"--sync-rate", "-1", "prog"},
        {"--sync-rate", "2G", "prog"},  // beyond any instrument
        {"--input-rate", "1M,", "prog"},
        {"--input-rate", "nan", "prog"},
        {"--inputs", "3", "prog"},
        {"--decay", "5x", "prog"},
        {"--seed", "-1", "prog"},
        {"--control", "", "prog"},
        {"--"},
    };
    for (const auto& args : bad) {
        sim::LauncherOptions o;
        std::string error;
        // Each case must be refused and leave a message in error; the size streamed on failure
        // tells which case it was.
        EXPECT_FALSE(Parse(args, &o, &error)) << args.size();
        EXPECT_FALSE(error.empty());
    }
    sim::LauncherOptions o;
    std::string error;
    // --help with no command still parses, setting help, though the empty list above is refused.
    EXPECT_TRUE(Parse({"--help"}, &o, &error));
    EXPECT_TRUE(o.help);
}

struct Outcome {
    // Stays -1 when popen fails or the launcher did not exit normally.
    int exitCode = -1;
    std::string output;
};

// popen runs the line through the shell, so the arguments may hold quotes and redirections; only
// standard output is captured.
Outcome RunLauncher(const std::string& arguments) {
    Outcome outcome;
    const std::string command = std::string(USBEMU_LAUNCHER) + " " + arguments;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return outcome;
    char line[256];
    while (std::fgets(line, sizeof line, pipe) != nullptr) outcome.output += line;
    const int status = pclose(pipe);
    // pclose gives the wait status, from which only a normal exit's code is taken.
    if (WIFEXITED(status)) outcome.exitCode = WEXITSTATUS(status);
    return outcome;
}

TEST(Launcher, CommandAndItsChildrenSeeTheInstruments) {
    const std::string helper = USBEMU_CLAIM_HELPER;
    // bus 2 holds the second instrument; the helper runs as a grandchild under sh
    const Outcome o = RunLauncher("-n 2 --serial 1000040 -- sh -c '" + helper + " 2; exit $?'");
    EXPECT_EQ(0, o.exitCode);
    EXPECT_EQ("serial=" + sim::FormatSerial(1000041) + "\n", o.output);
}

TEST(Launcher, ExitStatusIsTheCommands) {
    const std::string helper = USBEMU_CLAIM_HELPER;
    // The helper's code 3 reaches the test through the launcher, as does the shell's 7.
    EXPECT_EQ(3, RunLauncher("-n 1 -- " + helper + " 2").exitCode);  // no second instrument
    EXPECT_EQ(7, RunLauncher("-- sh -c 'exit 7'").exitCode);
    // 127 is expected for a program that cannot be run and 2 for options the launcher refuses.
    EXPECT_EQ(127, RunLauncher("-- /nonexistent/program 2>/dev/null").exitCode);
    EXPECT_EQ(2, RunLauncher("-n 0 -- true 2>/dev/null").exitCode);
}

}  // namespace
