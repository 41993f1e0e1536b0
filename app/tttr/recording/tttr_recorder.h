#pragma once
// The recording engine of time-tagged files. Two threads share the record ring: the
// measuring thread starts the measurement, watches the instrument's flags, reads
// records straight into free ring blocks (optionally handing each block to the
// correlator first) and stops the measurement; the writing thread appends filled
// blocks to the data file in ring order. After the acquisition the measuring thread
// patches the header's result tags, writes the header checksum and closes the file.
// Everything the run reports goes through the model's run fields (TTTRRunState).

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "record_sink.h"
#include "recorder_platform.h"
#include "stream_drain.h"
#include "tttr_device.h"
#include "tttr_ring.h"
#include "tttr_run_state.h"

class CHistogram;

// What a run works with. Only the device is required.
struct RecorderSetup {
    TTTRDevice* device = nullptr;
    RecordSink* sink = nullptr;            // null: the run's data file
    RecorderPlatform* platform = nullptr;  // null: the system's
    TTTRRing* ring = nullptr;              // null: the process's ring
    // The loops' pauses (10 ms each); null: the measuring thread sleeps, the writing
    // thread waits for the next committed block at most that long.
    std::function<void(RecorderThread thread, int ms)> sleep;
    // The clock that times the drain after the acquisition time; null: the system's.
    MillisecondClock clock;
    // Takes each filled block while the correlator feed is on; null: the real-time
    // correlator (CorrFeedRecords), switched to never hold up the read-out.
    std::function<void(const uint32_t* records, int count)> correlate;
};

// Everything one run's threads share.
struct RecorderContext {
    TTTRRunState& run;
    TTTRDevice& device;
    TTTRRing& ring;
    RecordSink& sink;
    RecorderPlatform& platform;
    std::function<void(RecorderThread, int)> sleep;
    std::function<void(const uint32_t*, int)> correlate;  // null: no feed this run
    MillisecondClock clock;                               // null: the system's
    int channels = 0;                                     // input channels of the instrument
};

// Sets the run's engine error unless an earlier failure of the run already did: the
// first cause stands (a block written short is not turned into a queue overrun).
inline void RaiseEngineError(TTTRRunState& run, int code) {
    int none = 0;
    run.engineError.compare_exchange_strong(none, code);
}

// The two loops and thread procedures.
void TTTRMeasureLoop(RecorderContext& context);
void TTTRWriteLoop(RecorderContext& context);
int TTTRMeasureThread(RecorderContext& context);  // 0, or -5: no header checksum
int TTTRWriteThread(RecorderContext& context);    // 0

// The two threads of one run. Destroying it waits for them.
class TTTRRecorder {
  public:
    TTTRRecorder(TTTRRunState& run, const RecorderSetup& setup);
    ~TTTRRecorder();
    TTTRRecorder(const TTTRRecorder&) = delete;
    TTTRRecorder& operator=(const TTTRRecorder&) = delete;

    // Record count and run state 0, the stop reason "Time over", then the measuring
    // thread and the writing thread.
    void Start();
    // True while either thread has not ended.
    bool Running() const;
    // Waits up to timeout for both threads to end; true when they have.
    bool WaitEnded(std::chrono::milliseconds timeout);
    // The measuring thread's result once it has ended.
    int MeasureResult() const { return m_measureResult.load(); }

  private:
    void Finished();

    std::unique_ptr<FileRecordSink> m_fileSink;
    RecorderContext m_context;
    std::thread m_measure;
    std::thread m_write;
    std::atomic<int> m_measureResult{0};
    mutable std::mutex m_doneLock;
    std::condition_variable m_doneEvent;
    int m_threadsDone = 0;
    bool m_started = false;
};

// Starts a run whose data file is open and whose header is written. False, and
// nothing started, while the threads of the previous run still live or without a
// device. The recorder is kept in run.workers until the next start.
bool StartTTTRWorkers(TTTRRunState& run, const RecorderSetup& setup);
// The same for the model's run, with the model's recording library calls
// (ModelServices::tttrDevice) and the data file as the sink.
bool StartTTTRWorkers(CHistogram& model);
// The run's recorder, null before the first start.
TTTRRecorder* RunRecorder(TTTRRunState& run);
