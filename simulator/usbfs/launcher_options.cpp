/*
 * Turns the launcher's argv into a LauncherOptions. ParseLauncherOptions walks the arguments in
 * order and handles the flags that take no value itself. It hands every other option to
 * ApplyValue, which picks a parser by option name: ParseUnsigned for counts, serials and the seed,
 * ParseNumber and ParsePair for frequencies and times, and ParseSpeed and ParseRate for the link.
 * The first argument without a leading '-', or everything after "--", is the command. A rate left
 * at -1 is set from the packet size only at the end, so --speed and --rate may come in either
 * order.
 */
#include "launcher_options.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace sim {
namespace {

// The first-character check refuses the leading spaces and signs that strtoull would accept;
// strtoull turns "-1" into a huge value. errno is cleared first because strtoull sets ERANGE on
// overflow but leaves errno alone on success. Digits beyond 64 bits are therefore refused even
// when high is ~0ull.
bool ParseUnsigned(const char* text, unsigned long long low, unsigned long long high,
                   unsigned long long* out) {
    if (text == nullptr || *text < '0' || *text > '9') return false;
    errno = 0;
    char* end = nullptr;
    const unsigned long long value = std::strtoull(text, &end, 10);
    if (errno != 0 || *end != '\0' || value < low || value > high) return false;
    *out = value;
    return true;
}

// A number with an optional k, M or G after it ("80M", "2.5e6", "400k").
bool ParseNumber(const std::string& text, double low, double high, double* out) {
    // strtod still skips leading whitespace and also takes "inf" and "nan". The isfinite and range
    // checks after it must refuse those.
    if (text.empty() || text[0] == '-' || text[0] == '+') return false;
    char* end = nullptr;
    double value = std::strtod(text.c_str(), &end);
    if (end == text.c_str()) return false;
    // One case-sensitive suffix letter at most: "2.5M" gives 2.5e6 and "400k" gives 4e5. "400K"
    // leaves 'K' unread and fails below.
    if (*end == 'k')
        value *= 1e3, ++end;
    else if (*end == 'M')
        value *= 1e6, ++end;
    else if (*end == 'G')
        value *= 1e9, ++end;
    // The range is checked after scaling, so "2G" against a high of 1e9 becomes 2e9 and is
    // refused.
    if (*end != '\0' || !std::isfinite(value) || value < low || value > high) return false;
    *out = value;
    return true;
}

// One number, or two separated by a comma (the second input's; one number sets both).
bool ParsePair(const std::string& text, double low, double high, double out[2]) {
    // Only the first comma splits, so in "1,2,3" the second ParseNumber gets "2,3" and fails on
    // its comma. "200k,100k" gives 2e5 and 1e5.
    const size_t comma = text.find(',');
    if (comma == std::string::npos) {
        if (!ParseNumber(text, low, high, &out[0])) return false;
        out[1] = out[0];
        return true;
    }
    return ParseNumber(text.substr(0, comma), low, high, &out[0]) &&
           ParseNumber(text.substr(comma + 1), low, high, &out[1]);
}

bool ParseSpeed(const std::string& text, unsigned* packet) {
    if (text == "super")
        *packet = 1024;
    else if (text == "high")
        *packet = 512;
    else if (text == "full")
        *packet = 64;
    else
        return false;
    return true;
}

// A bare number is in megabytes per second, limited to 1e-6 to 1e6. "2.5" stores 2.5e6 bytes per
// second and "1k" stores 1e9, while "80M" (8e7 MB/s) exceeds the limit. A rate of 0 therefore
// comes only from "unlimited".
bool ParseRate(const std::string& text, double* rate) {
    if (text == "usb3")
        *rate = 400e6;
    else if (text == "usb2")
        *rate = 40e6;
    else if (text == "unlimited")
        *rate = 0;
    else {
        double mb = 0;
        if (!ParseNumber(text, 1e-6, 1e6, &mb)) return false;
        *rate = mb * 1e6;
    }
    return true;
}

constexpr double kMaxHz = 1e9;
constexpr double kMaxNs = 1e6;

// Applies one option with a value; false when the value is bad.
bool ApplyValue(const std::string& arg, const char* value, LauncherOptions* o) {
    // Each parser writes its output only on success, so a bad value leaves the option's field
    // unchanged.
    unsigned long long number = 0;
    SignalOptions& s = o->signals;
    double pair[2] = {0, 0};
    if (arg == "-n" || arg == "--instruments") {
        if (!ParseUnsigned(value, 1, 8, &number)) return false;
        o->instruments = static_cast<int>(number);
    } else if (arg == "--speed") {
        return ParseSpeed(value, &o->bulkMaxPacket);
    } else if (arg == "--rate") {
        return ParseRate(value, &o->bytesPerSecond);
    } else if (arg == "--serial") {
        if (!ParseUnsigned(value, 1, 99999999, &number)) return false;
        o->firstSerial = static_cast<unsigned>(number);
    } else if (arg == "--seed") {
        if (!ParseUnsigned(value, 0, ~0ull, &number)) return false;
        s.seed = number;
    } else if (arg == "--sync-rate") {
        return ParseNumber(value, 0, kMaxHz, &s.syncHz);
    } else if (arg == "--input-rate") {
        if (!ParsePair(value, 0, kMaxHz, pair)) return false;
        s.channelHz[0] = pair[0];
        s.channelHz[1] = pair[1];
    } else if (arg == "--inputs") {
        if (!ParseUnsigned(value, 1, 2, &number)) return false;
        s.inputs = static_cast<int>(number);
    } else if (arg == "--delay") {
        double ns = 0;
        if (!ParseNumber(value, 0, kMaxNs, &ns)) return false;
        // Times are given in nanoseconds and kept in picoseconds: "--delay 2" stores 2000, and
        // "--decay 1.5,3" stores 1500 and 3000.
        s.delayPs = ns * 1000;
    } else if (arg == "--decay") {
        if (!ParsePair(value, 0, kMaxNs, pair)) return false;
        s.decayPs[0] = pair[0] * 1000;
        s.decayPs[1] = pair[1] * 1000;
    } else if (arg == "--marker-rate") {
        return ParseNumber(value, 0, kMaxHz, &s.markerHz);
    } else if (arg == "--control") {
        // An empty path is refused, so an empty controlPath keeps meaning that there is no control
        // pipe.
        if (*value == '\0') return false;
        o->controlPath = value;
    } else {
        return false;
    }
    return true;
}

// This list must match the names ApplyValue accepts. A name missing here is reported as an unknown
// option; a name missing there is reported as a bad value.
bool TakesValue(const std::string& arg) {
    static const char* const kWithValue[] = {
        "-n",      "--instruments", "--speed",      "--rate",   "--serial",
        "--seed",  "--sync-rate",   "--input-rate", "--inputs", "--delay",
        "--decay", "--marker-rate", "--control"};
    for (const char* name : kWithValue) {
        if (arg == name) return true;
    }
    return false;
}

}  // namespace

// The sizes ParseSpeed sets map as 1024 → 4e8, 512 → 4e7 and 64 → 1e6. Any other size above 512
// gets the first rate, and any below 512 gets the last.
double RateForSpeed(unsigned bulkMaxPacket) {
    if (bulkMaxPacket > 512) return 400e6;
    if (bulkMaxPacket == 512) return 40e6;
    return 1e6;
}

const char* LauncherUsage() {
    return "usage: ts770-emulate [options] [--] COMMAND [ARGS...]\n"
           "Runs COMMAND with emulated Tessarin 770 instruments on USB (umockdev).\n"
           "Instruments:\n"
           "  -n, --instruments COUNT  number of instruments, 1 to 8 (default 1)\n"
           "  --serial NUMBER          serial number of the first instrument (default\n"
           "                           1000001; the others count up)\n"
           "  --inputs 1|2             input channels of each instrument (default 2)\n"
           "  --no-reference           no external reference clock is connected: an\n"
           "                           initialisation asking for one fails\n"
           "Link:\n"
           "  --speed super|high|full  USB speed: bulk packets of 1024, 512 or 64 bytes\n"
           "                           (default super)\n"
           "  --rate usb3|usb2|unlimited|MBPS\n"
           "                           bulk link rate in MB/s (default: what the speed\n"
           "                           carries, 400 on super, 40 on high)\n"
           "Signals (numbers may end in k, M or G; two values A,B set input 1 and 2):\n"
           "  --sync-rate HZ           laser pulses at the sync input (default 20M; 0: none,\n"
           "                           T2 photons then come as a Poisson stream)\n"
           "  --input-rate HZ[,HZ]     photons per second at each input (default 200k,100k)\n"
           "  --delay NS               start of the decay after the sync (default 2)\n"
           "  --decay NS[,NS]          decay time at each input (default 1.5,3)\n"
           "  --marker-rate HZ         random pulses on each marker input (default 0)\n"
           "  --seed NUMBER            seed of every generated stream (default 770): the\n"
           "                           same options and seed give the same records\n"
           "Unplug and replug on request:\n"
           "  --control PATH           makes a named pipe at PATH (removed at the end) and\n"
           "                           reads commands from it, one a line:\n"
           "                             unplug N | replug N | unplug all | replug all\n"
           "                           N counts the instruments from 0 in serial order.\n"
           "                           A replugged instrument comes back as a new device.\n"
           "  SIGUSR1 / SIGUSR2        sent to ts770-emulate: unplug / replug every instrument\n"
           "  -h, --help               this text\n"
           "The exit status is COMMAND's.\n";
}

bool ParseLauncherOptions(int argc, const char* const* argv, LauncherOptions* options,
                          std::string* error) {
    int i = 1;
    for (; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--") {
            ++i;
            break;
        }
        // An empty argument or one without a leading '-' starts the command. Options written after
        // it belong to the command: in "-n 2 prog --help", prog receives --help.
        if (arg.empty() || arg[0] != '-') break;
        // Help returns before the command check, so "-h" alone succeeds. Options parsed before it
        // stay set.
        if (arg == "-h" || arg == "--help") {
            options->help = true;
            return true;
        }
        if (arg == "--no-reference") {
            options->referenceMissing = true;
            continue;
        }
        if (!TakesValue(arg)) {
            *error = "unknown option " + arg;
            return false;
        }
        // The next entry is taken as the value even when it starts with '-', so "--seed -5"
        // reaches ParseUnsigned and fails there.
        if (i + 1 >= argc) {
            *error = arg + " needs a value";
            return false;
        }
        const char* value = argv[++i];
        if (!ApplyValue(arg, value, options)) {
            *error = "bad value for " + arg + ": " + value;
            return false;
        }
    }
    for (; i < argc; ++i) options->command.push_back(argv[i]);
    if (options->command.empty()) {
        *error = "no command given";
        return false;
    }
    // This runs last so the default follows the final --speed. ParseRate never stores a negative
    // value, so an explicit --rate is always kept.
    if (options->bytesPerSecond < 0) options->bytesPerSecond = RateForSpeed(options->bulkMaxPacket);
    return true;
}

}  // namespace sim
