// ts770_stream_check: a client of an emulated instrument in its own process, as a user's
// program is. Run inside ts770-emulate with the same signal options and seed:
//
//   ts770-emulate --sync-rate 80M --input-rate 30M --seed 7 --
//       ts770_stream_check --mode t3 --divider 1 --seconds 10 --sync-rate 80M
//                          --input-rate 30M --seed 7   (one command line)
//
// It opens instrument 0 through libts770 and the real libusb, starts a measurement and
// reads with TS770_ReadFiFo for the given time. It checks every record against the
// same seeded stream made here, on a thread of its own (record_checker.h; --no-check:
// counts only), that the first read brings
// records, that no read waits long and that the FIFO never overflows. With --control
// PATH --unplug-after-ms MS it pulls the cable through the launcher's control pipe
// mid-run (T2 read-out or histogram measurement), expects the library's failure, plugs
// it back and opens the instrument again. Prints one line of key=value figures;
// exits 0 when every check held.

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "complete_instrument.h"
#include "record_checker.h"
#include "ts770lib.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kDev = 0;

struct Options {
    int mode = MODE_T2;
    int divider = 1;
    double seconds = 1;
    bool syncChannel = false;
    bool check = true;
    sim::SignalOptions signals;
    std::string control;
    double unplugAfterMs = -1;
};

double Ms(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

bool ParseArgs(int argc, char** argv, Options* o) {
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const char* v = i + 1 < argc ? argv[i + 1] : nullptr;
        auto number = [&](double* out) {
            if (v == nullptr) return false;
            char* end = nullptr;
            double x = std::strtod(v, &end);
            if (*end == 'k') x *= 1e3;
            if (*end == 'M') x *= 1e6;
            *out = x;
            ++i;
            return true;
        };
        double x = 0;
        if (a == "--mode" && v) {
            const std::string m = argv[++i];
            o->mode = m == "t3" ? MODE_T3 : m == "hist" ? MODE_HIST : MODE_T2;
        } else if (a == "--divider" && number(&x)) {
            o->divider = static_cast<int>(x);
        } else if (a == "--seconds" && number(&x)) {
            o->seconds = x;
        } else if (a == "--sync-rate" && number(&x)) {
            o->signals.syncHz = x;
        } else if (a == "--input-rate" && number(&x)) {
            o->signals.channelHz[0] = o->signals.channelHz[1] = x;
        } else if (a == "--seed" && number(&x)) {
            o->signals.seed = static_cast<uint64_t>(x);
        } else if (a == "--unplug-after-ms" && number(&x)) {
            o->unplugAfterMs = x;
        } else if (a == "--control" && v) {
            o->control = argv[++i];
        } else if (a == "--sync-channel") {
            o->syncChannel = true;
        } else if (a == "--no-check") {
            o->check = false;
        } else {
            std::fprintf(stderr, "ts770_stream_check: bad argument %s\n", a.c_str());
            return false;
        }
    }
    return true;
}

bool Control(const Options& o, const char* command) {
    const int fd = open(o.control.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const std::string line = std::string(command) + "\n";
    const bool ok = write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size());
    close(fd);
    return ok;
}

int Prepare(const Options& o) {
    char serial[8] = {};
    int rc = TS770_OpenDevice(kDev, serial);
    if (rc == 0) rc = TS770_Initialize(kDev, o.mode, REFSRC_INTERNAL);
    if (rc == 0) rc = TS770_SetSyncDiv(kDev, o.divider);
    if (rc == 0 && o.mode != MODE_HIST) rc = TS770_SetOflCompression(kDev, 2);
    if (rc == 0 && o.syncChannel) rc = TS770_SetSyncChannelEnable(kDev, 1);
    return rc;
}

// The stream the emulated instrument makes for this run, made here the same way.
std::unique_ptr<sim::TttrGenerator> Replica(const Options& o, sim::Instrument& inst) {
    auto control = sim::InstallTttr(inst);
    control->WriteHoldTime(2);
    if (o.syncChannel) {
        const uint8_t word[4] = {0, 1, 0, 0};  // channel enable, selector 0 (sync), on
        inst.ControlOut(0xE3, 0x25C, 0, word, 4);
    }
    auto gen = std::make_unique<sim::TttrGenerator>(control, sim::TttrOptionsFor(o.signals));
    sim::RunContext run;
    run.modeCode = o.mode == MODE_T3 ? 3 : 2;
    double resolution = 0;
    int steps = 0;
    TS770_GetBaseResolution(kDev, &resolution, &steps);
    run.baseResolutionPs = resolution;
    TS770_GetNumOfInputChannels(kDev, &run.channels);
    run.settings.syncDivCode = 1 + static_cast<int>(std::lround(std::log2(o.divider)));
    gen->BeginRun(run);
    return gen;
}

struct Figures {
    uint64_t records = 0;
    uint64_t mismatches = 0;
    uint64_t checkWaits = 0;  // reads that waited for a free buffer of the check
    Clock::time_point end{};  // the last read (the check may finish later)
    int reads = 0;
    int firstDataRead = 0;  // the number of the first read that brought records
    double maxReadMs = 0;
    bool fifoFull = false;
    int error = 0;
    int readsAfterUnplug = -1;
};

// Reads the time-tagged stream for o.seconds (or until the unplug's failure).
Figures ReadStream(const Options& o, sim::TttrGenerator* replica) {
    Figures f;
    RecordChecker checker(replica);
    const auto start = Clock::now();
    bool unplugged = false;
    while (Ms(Clock::now() - start) < o.seconds * 1000) {
        if (!unplugged && o.unplugAfterMs >= 0 && Ms(Clock::now() - start) >= o.unplugAfterMs) {
            unplugged = Control(o, "unplug 0");
            f.readsAfterUnplug = 0;
        }
        const auto before = Clock::now();
        int n = 0;
        const int rc = TS770_ReadFiFo(kDev, checker.Buffer(), &n);
        f.maxReadMs = std::max(f.maxReadMs, Ms(Clock::now() - before));
        ++f.reads;
        if (unplugged) ++f.readsAfterUnplug;
        if (rc != 0) {
            f.error = rc;
            break;
        }
        if (n > 0 && f.firstDataRead == 0) f.firstDataRead = f.reads;
        checker.Submit(n);
        f.records += static_cast<uint64_t>(n);
        int flags = 0;
        if ((f.reads & 15) == 0 && TS770_GetFlags(kDev, &flags) == 0 && (flags & FLAG_FIFOFULL))
            f.fifoFull = true;
    }
    int flags = 0;
    if (f.error == 0 && TS770_GetFlags(kDev, &flags) == 0 && (flags & FLAG_FIFOFULL))
        f.fifoFull = true;
    f.end = Clock::now();
    f.mismatches = checker.Finish();
    f.checkWaits = checker.Waits();
    return f;
}

// A histogram measurement polled as a program does (status, flags, counting time).
Figures RunHistogram(const Options& o) {
    Figures f;
    const auto start = Clock::now();
    bool unplugged = false;
    while (Ms(Clock::now() - start) < o.seconds * 1000) {
        if (!unplugged && o.unplugAfterMs >= 0 && Ms(Clock::now() - start) >= o.unplugAfterMs) {
            unplugged = Control(o, "unplug 0");
            f.readsAfterUnplug = 0;
        }
        int ctc = 0, flags = 0;
        int rc = TS770_CTCStatus(kDev, &ctc);
        if (rc == 0) rc = TS770_GetFlags(kDev, &flags);
        ++f.reads;
        if (unplugged) ++f.readsAfterUnplug;
        if (rc != 0) {
            f.error = rc;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return f;
}

// After an unplug: plug back in, open afresh (the instrument comes back as a new
// device, which takes a moment to be listed), and run briefly.
bool ReplugAndReopen(const Options& o) {
    TS770_CloseDevice(kDev);
    if (!Control(o, "replug 0")) return false;
    const auto start = Clock::now();
    while (Ms(Clock::now() - start) < 10000) {
        if (Prepare(o) == 0) return TS770_StartMeas(kDev, 100) == 0;
        TS770_CloseDevice(kDev);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    if (!ParseArgs(argc, argv, &o)) return 2;
    int rc = Prepare(o);
    if (rc != 0) {
        std::printf("error=%d stage=prepare\n", rc);
        return 1;
    }
    sim::Instrument replicaInst;
    std::unique_ptr<sim::TttrGenerator> replica;
    if (o.check && o.mode != MODE_HIST) replica = Replica(o, replicaInst);
    const int tacq = static_cast<int>(o.seconds * 1000) + 10000;
    const auto start = Clock::now();
    rc = TS770_StartMeas(kDev, std::min(tacq, 360000000));
    if (rc != 0) {
        std::printf("error=%d stage=start\n", rc);
        return 1;
    }
    const Figures f = o.mode == MODE_HIST ? RunHistogram(o) : ReadStream(o, replica.get());
    const double seconds = Ms((f.end != Clock::time_point{} ? f.end : Clock::now()) - start) / 1000;
    std::printf(
        "records=%llu seconds=%.3f rate=%.0f reads=%d first_data_read=%d max_read_ms=%.1f "
        "fifo_full=%d mismatches=%llu error=%d reads_after_unplug=%d check_waits=%llu\n",
        static_cast<unsigned long long>(f.records), seconds, f.records / seconds, f.reads,
        f.firstDataRead, f.maxReadMs, f.fifoFull ? 1 : 0,
        static_cast<unsigned long long>(f.mismatches), f.error, f.readsAfterUnplug,
        static_cast<unsigned long long>(f.checkWaits));
    if (o.unplugAfterMs >= 0) {
        if (f.error == 0) return 1;  // the unplug went unnoticed
        const bool back = ReplugAndReopen(o);
        std::printf("reopened=%d\n", back ? 1 : 0);
        TS770_StopMeas(kDev);
        TS770_CloseDevice(kDev);
        return back ? 0 : 1;
    }
    TS770_StopMeas(kDev);
    TS770_CloseDevice(kDev);
    constexpr double kStallMs = 5000;  // no read waits this long while records stream
    const bool ok = f.error == 0 && f.mismatches == 0 && !f.fifoFull && f.maxReadMs < kStallMs &&
                    (o.mode == MODE_HIST || (f.records > 0 && f.firstDataRead <= 2));
    return ok ? 0 : 1;
}
