#pragma once
// Command line of ts770-emulate (LauncherUsage() has every option).

#include <string>
#include <vector>

#include "complete_instrument.h"

namespace sim {

struct LauncherOptions {
    int instruments = 1;             // 1 to 8
    unsigned bulkMaxPacket = 1024;   // --speed: super 1024, high 512, full 64
    double bytesPerSecond = -1;      // --rate; -1: what the speed carries (see RateForSpeed)
    unsigned firstSerial = 1000001;  // serial number of the first instrument, then +1 each
    SignalOptions signals;           // --seed, --sync-rate, --input-rate, --inputs, ...
    bool referenceMissing = false;   // --no-reference
    std::string controlPath;         // --control: the named pipe for unplug and replug
    std::vector<std::string> command;
    bool help = false;
};

// The link rate that goes with a bulk packet size: about 400 MB/s on USB 3, 40 MB/s on
// USB 2 High Speed, 1 MB/s on Full Speed.
double RateForSpeed(unsigned bulkMaxPacket);

// Parses argv[1..]; false with a message in `error` on a bad or missing argument.
bool ParseLauncherOptions(int argc, const char* const* argv, LauncherOptions* options,
                          std::string* error);

const char* LauncherUsage();

}  // namespace sim
