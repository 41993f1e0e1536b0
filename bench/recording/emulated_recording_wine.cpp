// (d) under Wine: whole time-tagged recordings as the program makes them (the recording
// engine with the library built in, which binds the Wine host module bvusbhost at the
// first open) from an emulated instrument, into a real file through the program's own
// file sink, run after run. Run it inside the launcher by hand, at the instrument's top
// rate over the USB 3 link rate (T3: the 80 MHz sync, both inputs at 42.5 MHz; T2: the
// sync channel at 80 MHz with both inputs at 2.5 MHz):
//
//   build/native/simulator/usbfs/ts770-emulate --rate usb3 --sync-rate 80M
//       --input-rate 42.5M -- scripts/wine-run.sh
//       build/mingw/bench/recording/emulated/recording_emulated_wine.exe
//       --runs 10 --seconds 60 --mode t3 --folder Z:\\data --writer 300   (one line)
//
//   --runs N       recordings in a row (default 1); each file is checked and deleted
//   --seconds S    acquisition time of each (default 10; the goal's run is 60)
//   --mode t2|t3   (default t3); T2 records the sync channel (divider 1)
//   --folder DIR   where the files go (default the temporary folder)
//   --writer MBPS  another writer on the same disk meanwhile, as a program that saves
//                  other files: MBPS MB/s in 8 MiB writes, flushed to the disk every
//                  256 MiB, into a file of its own that it starts again every 4 GiB;
//                  0 (default): none
//   --plain-read S the bare TS770_ReadFiFo loop first for S s (default 3; 0: none),
//                  and again once the other writer runs
//
// Per run it prints the stop time (the instrument's elapsed time) and the stop reason
// beside the rate and its ratio to 85 million records per second, the file's records
// against the count, the most ring blocks that waited (how much of the ring's margin a
// stall used, in seconds of the top rate), the longest single write of the file sink
// (where the writing thread blocked), the writes and the time spent in them against the
// run's wall time (a writing thread busy all the time in its writes is too slow for the
// rate), the reads, their mean size, the longest read and the longest time between two
// reads (where the reading side was held up), and the machine's load before and after.
// The last line counts the runs that completed without an overrun. The host module must lie
// beside the program (the build copies it there).

#include <windows.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench_load.h"
#include "bench_model.h"
#include "library_tttr_device.h"
#include "measurement_files.h"
#include "other_disk_writer.h"
#include "process_globals.h"
#include "recording_file.h"
#include "stop_reason.h"
#include "ts770lib.h"
#include "tttr_recorder.h"

namespace {

using recbench::Clock;
using recbench::Seconds;
constexpr double kTopRate = recbench::kInstrumentTopRate;
constexpr int kDev = 0;

struct Options {
    int runs = 1;
    int seconds = 10;
    int mode = MODE_T3;
    std::string folder;
    double writerMBps = 0;
    double plainReadSeconds = 3;
};

bool Parse(int argc, char** argv, Options* o) {
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string key = argv[i];
        const char* v = argv[i + 1];
        if (key == "--runs") {
            o->runs = std::atoi(v);
        } else if (key == "--seconds") {
            o->seconds = std::atoi(v);
        } else if (key == "--mode") {
            o->mode = std::strcmp(v, "t2") == 0 ? MODE_T2 : MODE_T3;
        } else if (key == "--folder") {
            o->folder = v;
        } else if (key == "--writer") {
            o->writerMBps = std::atof(v);
        } else if (key == "--plain-read") {
            o->plainReadSeconds = std::atof(v);
        } else {
            return false;
        }
    }
    o->folder = FolderOrTemporary(o->folder);
    return o->runs > 0 && o->seconds > 0 && (argc % 2) == 1;
}

bool OpenInstrument(int mode) {
    char serial[8] = {};
    CurrentDeviceIndex = kDev;
    return TS770_OpenDevice(kDev, serial) == TS770_ERROR_NONE &&
           TS770_Initialize(kDev, mode, REFSRC_INTERNAL) == TS770_ERROR_NONE &&
           TS770_SetSyncDiv(kDev, 1) == TS770_ERROR_NONE &&
           TS770_SetOflCompression(kDev, 2) == TS770_ERROR_NONE &&
           (mode != MODE_T2 || TS770_SetSyncChannelEnable(kDev, 1) == TS770_ERROR_NONE);
}

double PlainReadRate(double seconds, bool* fifoFull) {
    std::vector<unsigned> buffer(TTREADMAX);
    if (TS770_StartMeas(kDev, 360000) != TS770_ERROR_NONE) return 0;
    uint64_t records = 0;
    const auto start = Clock::now();
    while (Seconds(start) < seconds) {
        int n = 0;
        if (TS770_ReadFiFo(kDev, buffer.data(), &n) != TS770_ERROR_NONE) break;
        records += static_cast<uint64_t>(n);
    }
    const double rate = static_cast<double>(records) / Seconds(start);
    int flags = 0;
    TS770_GetFlags(kDev, &flags);
    *fifoFull = (flags & FLAG_FIFOFULL) != 0;
    TS770_StopMeas(kDev);
    return rate;
}

// The program's file sink, timed: the longest single write is where the writing
// thread waited for the system.
class TimedFileSink : public RecordSink {
  public:
    explicit TimedFileSink(std::FILE* file) : m_sink(file) {}
    size_t Write(const uint32_t* records, size_t count) override {
        const auto start = Clock::now();
        const size_t written = m_sink.Write(records, count);
        const double seconds = Seconds(start);
        if (seconds > longest) longest = seconds;
        writing += seconds;
        ++writes;
        return written;
    }
    double longest = 0;  // the writing thread's alone until the run ended
    double writing = 0;  // seconds inside writes
    int writes = 0;

  private:
    FileRecordSink m_sink;
};

// The library's device, timed: a long read is the transfer path held up (the emulator,
// the USB stack), a long time between reads the measuring thread held up outside them
// (not scheduled, or waiting on the ring) -- what lets the instrument's FIFO overrun.
class TimedReadDevice : public LibraryTTTRDevice {
  public:
    int ReadFiFo(unsigned int* buffer, int* nactual) override {
        const auto start = Clock::now();
        if (reads > 0) {
            const double between = std::chrono::duration<double>(start - m_lastEnd).count();
            if (between > longestBetween) longestBetween = between;
        }
        const int result = LibraryTTTRDevice::ReadFiFo(buffer, nactual);
        m_lastEnd = Clock::now();
        const double took = std::chrono::duration<double>(m_lastEnd - start).count();
        if (took > longestRead) longestRead = took;
        ++reads;
        return result;
    }
    double longestRead = 0;     // the measuring thread's alone until the run ended
    double longestBetween = 0;
    int64_t reads = 0;

  private:
    Clock::time_point m_lastEnd;
};

int64_t FileBytes(const std::string& path) {
    WIN32_FILE_ATTRIBUTE_DATA info;
    if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &info)) return -1;
    return (static_cast<int64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
}

// One recording into a file of the folder; true when it completed without an error.
bool RecordOnce(const Options& o, int number) {
    auto model = recbench::NewT2Model(o.seconds * 1000);
    TTTRRunState& run = model->m_tttr;
    run.mode = o.mode;
    const std::string path = o.folder + "\\ts770_bench_run" + std::to_string(number) + ".btu";
    if (!OpenRecordingFile(run, path) || !WriteTTTRHeader(*model)) {
        std::printf("run %d: no header at %s\n", number, path.c_str());
        DiscardRecordingFile(run);
        return false;
    }
    const int64_t header = run.tagPositions.headerLength;
    TimedReadDevice device;
    TimedFileSink sink(run.dataFile);
    RecorderSetup setup;
    setup.device = &device;
    setup.sink = &sink;
    const double loadBefore = LoadAverage1();
    const auto start = Clock::now();
    if (!StartTTTRWorkers(run, setup)) return false;
    RunRecorder(run)->WaitEnded(std::chrono::hours(2));
    const double elapsed = Seconds(start);
    const int stopMs = run.elapsedTime.load();
    const double counted = stopMs > 0 ? stopMs / 1000.0 : elapsed;
    const uint64_t records = run.recordCount.load();
    const double rate = static_cast<double>(records) / counted;
    const int error = run.engineError.load();
    const int64_t bytes = FileBytes(path);
    const bool whole = bytes == header + static_cast<int64_t>(records) * 4;
    const int most = ProcessTTTRRing().MostWaitingBlocks();
    std::printf(
        "run %d: stopped at %.1f s of %d s, reason %d \"%s\", engine_error %d; %.0f records/s, "
        "x85M %.3f; file holds the records %d; most waiting blocks %d of %d (%.2f s of the "
        "top rate); longest write %.3f s; %d writes, %.1f s in them of %.1f s; %lld reads of %.0f "
        "records on average, longest read %.3f s, longest time between reads %.3f s; load %.2f "
        "-> %.2f\n",
        number, stopMs / 1000.0, o.seconds, run.stopReason.load(),
        StopReasonText(run.stopReason.load()).c_str(), error, rate, rate / kTopRate, whole ? 1 : 0,
        most, kTTTRRingBlocks - 1, most * double(kTTTRBlockRecords) / kTopRate, sink.longest,
        sink.writes, sink.writing, elapsed, static_cast<long long>(device.reads),
        device.reads > 0 ? static_cast<double>(records) / static_cast<double>(device.reads) : 0.0,
        device.longestRead, device.longestBetween, loadBefore, LoadAverage1());
    std::fflush(stdout);
    DeleteFileA(path.c_str());
    return error == 0 && whole && stopMs >= o.seconds * 1000;
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    if (!Parse(argc, argv, &o)) {
        std::printf(
            "usage: recording_emulated_wine.exe [--runs N] [--seconds S] [--mode t2|t3] "
            "[--folder DIR] [--writer MBPS] [--plain-read S]\n");
        return 2;
    }
    if (!OpenInstrument(o.mode)) {
        std::printf("the emulated instrument did not open (run inside ts770-emulate)\n");
        return 1;
    }
    if (o.plainReadSeconds > 0) {
        bool full = false;
        const double load = LoadAverage1();
        const double plain = PlainReadRate(o.plainReadSeconds, &full);
        std::printf(
            "plain ReadFiFo (reference): %.0f records/s, x85M %.3f, fifo_full %d, load %.2f\n",
            plain, plain / kTopRate, full ? 1 : 0, load);
    }
    OtherDiskWriter writer(o.folder + "\\ts770_bench_other_writer.bin", o.writerMBps);
    if (o.plainReadSeconds > 0 && o.writerMBps > 0) {
        bool full = false;
        const double load = LoadAverage1();
        const double plain = PlainReadRate(o.plainReadSeconds, &full);
        std::printf(
            "plain ReadFiFo with the other writer: %.0f records/s, x85M %.3f, fifo_full %d, "
            "load %.2f\n",
            plain, plain / kTopRate, full ? 1 : 0, load);
    }
    int completed = 0;
    for (int i = 1; i <= o.runs; ++i) completed += RecordOnce(o, i) ? 1 : 0;
    std::printf("%d of %d runs of %d s (%s) completed without an overrun; other writer %.0f MB\n",
                completed, o.runs, o.seconds, o.mode == MODE_T2 ? "T2" : "T3", writer.WrittenMB());
    TS770_CloseDevice(kDev);
    return completed == o.runs ? 0 : 1;
}
