#include "launcher_options.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace sim {
namespace {

bool ParseUnsigned(const char* text, unsigned long low, unsigned long high, unsigned long* out) {
    if (text == nullptr || *text < '0' || *text > '9') return false;
    errno = 0;
    char* end = nullptr;
    const unsigned long value = std::strtoul(text, &end, 10);
    if (errno != 0 || *end != '\0' || value < low || value > high) return false;
    *out = value;
    return true;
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

bool ParseRate(const std::string& text, double* rate) {
    if (text == "usb3")
        *rate = 400e6;
    else if (text == "usb2")
        *rate = 40e6;
    else if (text == "unlimited")
        *rate = 0;
    else {
        char* end = nullptr;
        const double mb = std::strtod(text.c_str(), &end);
        if (text.empty() || *end != '\0' || !(mb > 0) || mb > 1e6) return false;
        *rate = mb * 1e6;
    }
    return true;
}

}  // namespace

double RateForSpeed(unsigned bulkMaxPacket) {
    if (bulkMaxPacket > 512) return 400e6;
    if (bulkMaxPacket == 512) return 40e6;
    return 1e6;
}

const char* LauncherUsage() {
    return "usage: ts770-emulate [options] [--] COMMAND [ARGS...]\n"
           "Runs COMMAND with emulated Tessarin 770 instruments on USB (umockdev).\n"
           "  -n, --instruments COUNT  number of instruments, 1 to 8 (default 1)\n"
           "  --speed super|high|full  USB speed: bulk packets of 1024, 512 or 64 bytes\n"
           "                           (default super)\n"
           "  --rate usb3|usb2|unlimited|MBPS\n"
           "                           bulk link rate (default: what the speed carries)\n"
           "  --serial NUMBER          serial number of the first instrument (default\n"
           "                           1000001; the others count up)\n"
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
        if (arg.empty() || arg[0] != '-') break;
        if (arg == "-h" || arg == "--help") {
            options->help = true;
            return true;
        }
        const bool takesValue = arg == "-n" || arg == "--instruments" || arg == "--speed" ||
                                arg == "--rate" || arg == "--serial";
        if (!takesValue) {
            *error = "unknown option " + arg;
            return false;
        }
        if (i + 1 >= argc) {
            *error = arg + " needs a value";
            return false;
        }
        const char* value = argv[++i];
        unsigned long number = 0;
        bool ok = true;
        if (arg == "-n" || arg == "--instruments") {
            ok = ParseUnsigned(value, 1, 8, &number);
            if (ok) options->instruments = static_cast<int>(number);
        } else if (arg == "--speed") {
            ok = ParseSpeed(value, &options->bulkMaxPacket);
        } else if (arg == "--rate") {
            ok = ParseRate(value, &options->bytesPerSecond);
        } else {
            ok = ParseUnsigned(value, 1, 99999999, &number);
            if (ok) options->firstSerial = static_cast<unsigned>(number);
        }
        if (!ok) {
            *error = "bad value for " + arg + ": " + value;
            return false;
        }
    }
    for (; i < argc; ++i) options->command.push_back(argv[i]);
    if (options->command.empty()) {
        *error = "no command given";
        return false;
    }
    if (options->bytesPerSecond < 0) options->bytesPerSecond = RateForSpeed(options->bulkMaxPacket);
    return true;
}

}  // namespace sim
