#pragma once
// The model's fields of a time-tagged recording and of the continuous mode. The
// recording engine, its dialogs and the main frame share them; fields that a worker
// thread touches while the user-interface thread polls are atomic.

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <memory>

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

struct TTTRRunState {
    int mode = 0;  // MODE_T2 or MODE_T3
    int subMode = 0;
    int acquisitionTime = 0;  // ms
    std::FILE* dataFile = nullptr;
    std::atomic<int> runState{0};  // 0 running (also before any run), 2 stop requested, 3 ended
    std::atomic<int> engineError{0};
    std::atomic<uint64_t> recordCount{0};
    std::atomic<int> elapsedTime{0};  // ms
    std::atomic<int> syncRate{0};
    std::atomic<int> channelRates[kModelInputChannels] = {};
    std::atomic<int> stopReason{0};
    int64_t resultRecordCount = 0;
    double meanSyncRate = 0;
    double meanChannelRates[kModelInputChannels] = {};
    int warningFlags = 0;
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

    // Back to the state before any run: no file (an open one is closed), no thread
    // objects, run state 0, no records, no results. The settings of the recording
    // (mode, sub-mode, acquisition time, markers) stay.
    void ClearRun();
};

struct ContModeState {
    int timePerBlock = 0;  // ms
    int numBanks = 0;
    std::atomic<int> runState{0};
    int banksDone = 0;
    int lostBlocks = 0;
    int errorCode = 0;
    std::shared_ptr<void> thread;

    // Run state, counters and thread object back to 0; the settings stay.
    void ClearRun();
};
