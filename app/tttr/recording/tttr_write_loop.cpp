// The writing thread's loop: every filled block, in ring order, with one write;
// after the acquisition's end it drains the ring and ends.
#include "tttr_engine_error.h"
#include "tttr_recorder.h"

namespace {
constexpr int kIdleSleepMs = 10;
constexpr int kIdlePassesAfterEnd = 128;
}  // namespace

void TTTRWriteLoop(RecorderContext& c) {
    int idlePasses = 0;
    for (;;) {
        const uint32_t* records = nullptr;
        int count = 0;
        if (c.ring.Take(&records, &count)) {
            const size_t n = static_cast<size_t>(count);
            if (c.sink.Write(records, n) < n) {
                RaiseEngineError(c.run, kTTTRWriteFailed);
                break;
            }
            continue;
        }
        if (c.run.runState != kRunStateLoopEnded) {
            c.sleep(RecorderThread::kWriting, kIdleSleepMs);
        } else if (++idlePasses > kIdlePassesAfterEnd) {
            break;
        }
    }
    c.ring.SignalWriterDone();
}

int TTTRWriteThread(RecorderContext& c) {
    c.platform.RaiseThreadPriority(RecorderThread::kWriting);
    TTTRWriteLoop(c);
    return 0;
}
