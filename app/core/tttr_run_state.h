#pragma once
// The model's fields of a time-tagged recording and of the continuous mode. The
// recording engine, its dialogs and the main frame share them; fields that a worker
// thread touches while the user-interface thread polls are atomic.

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>

#include "model_records.h"

// File offsets of the result tags in a time-tagged file header, patched at the end.
struct TTTRTagPositions {
    int64_t globalResolution = 0;
    int64_t syncRate = 0;
    int64_t inputRate[kModelInputChannels] = {};
    int64_t stopAfter = 0;
    int64_t stopReason = 0;
    int64_t numberOfRecords = 0;
    int64_t warningFlags = 0;
    int64_t headerLength = 0;
};

// Run state of a time-tagged recording and of a continuous run (int, shared with the
// worker threads).
enum RecordingRunState : int {
    kRunStateRunning = 0,  // also before any run
    kRunStateStopRequested = 2,
    kRunStateLoopEnded = 3,  // the acquisition loop ended (time-tagged recordings only)
};

struct TTTRRunState {
    int mode = 0;     // MeasurementMode: kMeasModeT2 or kMeasModeT3
    int subMode = 0;  // TimeTaggedSubMode
    int acquisitionTime = 0;  // ms
    std::FILE* dataFile = nullptr;
    // The data file is written under a temporary name beside its target and renamed
    // into place when the engine closes it ("" : it is closed where it stands).
    std::string dataFileTemporaryPath;
    std::string dataFilePath;
    // Where the last run's file stayed when it could not be renamed into place (its
    // temporary name: nothing recorded is removed); "" when it was put in place.
    std::string dataFileLeftAt;
    std::atomic<int> runState{kRunStateRunning};  // RecordingRunState
    std::atomic<int> engineError{0};
    std::atomic<uint64_t> recordCount{0};
    std::atomic<int> elapsedTime{0};  // ms
    std::atomic<int> syncRate{0};
    std::atomic<int> channelRates[kModelInputChannels] = {};
    std::atomic<int> stopReason{0};
    int64_t resultRecordCount = 0;
    // Written by the dialog's timer during the run, read by the engine at its end.
    std::atomic<double> meanSyncRate{0};
    std::atomic<double> meanChannelRates[kModelInputChannels] = {};
    std::atomic<int> warningFlags{0};
    std::atomic<int> running{0};
    TTTRTagPositions tagPositions;
    int markerEdges[kMarkers] = {};
    int markerEnables[kMarkers] = {};
    int markerHoldoff = 0;  // ns
    // The filtered recording sets this: the header then carries the event-filter rows.
    int eventFilterRows = 0;
    // The two worker-thread objects of the last run, owned by the recording engine
    // (type-erased so that the model does not depend on it).
    std::shared_ptr<void> workers;

  private:
    // Orders a stop request against the loop's end (see RequestStop).
    std::mutex m_stopMutex;

  public:
    // The one way to ask a running recording to stop (STOP, EXIT, an engine error,
    // a suspend, the end of the session). Only a run whose loop still runs (run state
    // 0) is asked: its stop reason becomes reason (unless kKeepStopReason) and its run
    // state 2, together, so the engine never sees the request without its reason. A
    // request after the loop ended leaves the run as it ended. True when it asked.
    static constexpr int kKeepStopReason = 0x7FFFFFFF;
    bool RequestStop(int reason);
    // The engine's end of the acquisition loop: run state 3. From here on the stop
    // reason no longer changes by a request.
    void MarkLoopEnded();
    // Before the threads of a run start: run state 0 and the stop reason reason.
    void BeginRun(int reason);

    // Back to the state before any run: no file (an open one is closed), no thread
    // objects, run state 0, no records, no results. The settings of the recording
    // (mode, sub-mode, acquisition time, markers) stay.
    void ClearRun();
};

struct ContModeState {
    int timePerBlock = 0;  // ms
    int numBanks = 0;
    std::atomic<int> runState{kRunStateRunning};  // RecordingRunState: running or stop requested
    int banksDone = 0;
    int lostBlocks = 0;
    int errorCode = 0;
    std::shared_ptr<void> thread;

    // Run state, counters and thread object back to 0; the settings stay.
    void ClearRun();
};
