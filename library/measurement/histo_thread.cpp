#include "histo_thread.h"

#include <algorithm>
#include <atomic>
#include <system_error>
#include <thread>

#include "device_record.h"
#include "frame.h"
#include "histo_binning.h"
#include "library_hooks.h"
#include "os.h"
#include "registers.h"
#include "status_regs.h"
#include "transport/transport_table.h"
#include "ts770lib.h"

namespace {

constexpr int kStopWaitSleeps = 1000;  // 10 ms each: 10 s
constexpr size_t kBusyRecords = 2000;  // at least this many per round: only yield

// When each device's thread last ended (GetMonotonicMs); 0: none has run.
std::atomic<double> g_threadEndedAtMs[MAXDEVNUM];

static_assert(kFifoMaxReadBytes <= kBulkBufferBytes, "a read fits the record's buffer");

// The end of one round. kGoOn: pause and read again; otherwise why the thread ends.
enum class Round { kGoOn, kStop };

// One round under the acquisition lock. `stopRounds` counts the rounds since the stop
// request; `got` receives the records of the round.
Round RunRound(int devidx, int* stopRounds, size_t* got) {
    DeviceRecord& rec = g_devices[devidx];
    *got = 0;
    if (ReadStatusRegs(devidx) != 0) {
        rec.threadResult.store(kThreadResultStatus);
        rec.threadFlags.fetch_or(FLAG_SYSERROR);
        return Round::kStop;
    }
    const bool stopping = rec.threadState.load() == kHistoThreadStopRequested;
    if (stopping) {
        if (rec.overflowStopMark.load() != 0) return Round::kStop;
        if (++*stopRounds > kStopDrainRounds) return Round::kStop;
    }
    int bytes = -1;
    if (RegRead(devidx, reg::kFifoLevel, &rec.regs.fifoLevel, 4) == 0) {
        bytes =
            g_transport.UsbBulkRead(devidx, 1, FifoReadBytes(rec.regs.fifoLevel), rec.bulkBuffer);
    }
    if (bytes < 0) {
        rec.threadResult.store(kThreadResultTransfer);
        rec.threadFlags.fetch_or(FLAG_SYSERROR);
        return Round::kStop;
    }
    const size_t records = static_cast<size_t>(std::min(bytes, kBulkBufferBytes)) / 4;
    const StateBlock& s = rec.state;
    const BinResult r = BinRecords(&rec.histogram[0][0], rec.bulkBuffer, records,
                                   s.stopOnOverflow != 0, s.stopCount);
    *got = records;
    if (r.overflow) {
        rec.threadFlags.fetch_or(FLAG_OVERFLOW);
        rec.overflowStopMark.store(1);
        rec.threadStopReason = 1;
        return Round::kStop;
    }
    // Drained after a stop request: the FIFO is empty and nothing came in this round.
    if (stopping && (rec.regs.fifoLevel & kFifoLevelMask) == 0 && records == 0) return Round::kStop;
    return Round::kGoOn;
}

}  // namespace

void HistoThread(const int* devidxField) {
    const int devidx = *devidxField;
    DeviceRecord& rec = g_devices[devidx];
    rec.threadFlags.store(0);
    rec.overflowStopMark.store(0);
    int stopRounds = 0;
    for (;;) {
        int held = 0;
        if (AcquireAcqLock(devidx, &held) != 0) {
            rec.threadFlags.fetch_or(FLAG_SOFTERROR);
            rec.threadResult.store(kThreadResultLock);
            break;
        }
        size_t got = 0;
        const Round round = RunRound(devidx, &stopRounds, &got);
        ReleaseAcqLock(devidx, &held);
        if (round != Round::kGoOn) break;
        if (rec.threadState.load() == kHistoThreadStopRequested) continue;  // draining: no pause
        LibrarySleepMs(got >= kBusyRecords ? 0 : 1);
    }
    g_threadEndedAtMs[devidx].store(GetMonotonicMs());
    rec.threadState.store(kHistoThreadNone);  // the last act: StopHistoThread may return now
}

double MsSinceHistoThreadEnded(int devidx) {
    if (devidx < 0 || devidx >= MAXDEVNUM) return -1;
    const double ended = g_threadEndedAtMs[devidx].load();
    return ended > 0 ? GetMonotonicMs() - ended : -1;
}

int StartHistoThread(int devidx) {
    DeviceRecord& rec = g_devices[devidx];
    rec.threadState.store(kHistoThreadRunning);
    try {
        std::thread(HistoThread, &rec.deviceIndex).detach();
    } catch (const std::system_error&) {
        rec.threadState.store(kHistoThreadNone);
        return TS770_ERROR_CREATETHREAD_FAIL;
    }
    return 0;
}

int StopHistoThread(int devidx) {
    DeviceRecord& rec = g_devices[devidx];
    int32_t expected = kHistoThreadRunning;
    rec.threadState.compare_exchange_strong(expected, kHistoThreadStopRequested);
    for (int i = 0; i < kStopWaitSleeps && rec.threadState.load() != kHistoThreadNone; ++i) {
        LibrarySleepMs(10);
    }
    if (rec.threadState.load() != kHistoThreadNone) return -1;
    rec.threadHandle = nullptr;  // detached: no handle is kept
    return 0;
}
