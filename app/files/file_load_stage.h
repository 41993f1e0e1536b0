#pragma once
// Everything of the model that loading a file sets, staged apart from the model:
// the reader fills a copy and only a complete, checked load is committed, so a
// refused file changes nothing of the current data.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "histogram.h"

struct FileLoadStage {
    FileHeaderInfo header{};
    int numCurves = 0, bitsPerBin = 0, curBlock = 0, measMode = 0, subMode = 0, binning = 0;
    double resolution = 0;
    int offset = 0, acqTime = 0;
    uint32_t stopCount = 0;
    int stopOnOverflow = 0, restart = 0;
    int countAxisLog = 0, timeAxisFrom = 0, timeAxisTo = 0;
    uint32_t countAxisFrom = 0, countAxisTo = 0;
    TraceMapEntry traceMap[kDisplayTraces] = {};
    MeasurementParameter params[3] = {};
    int tresData = 0, seqData = 0;
    std::string paramDeviceName;
    HardwareSettings hw{};
    InputChannelSettings inputs[kModelInputChannels] = {};
    int numInputChannels = 0;
    std::vector<CurveRecord> curves;
    std::vector<std::string> rawDataGuid;
    int blockValid[kCurveBlocks] = {};
    // Count buffers of the loaded curves; null where the model keeps its own.
    std::array<std::unique_ptr<uint32_t[]>, kCurveBlocks> buffers;
    SeqDataSet seqDataSet;
    int profileHysteresis = 0;
    int tttrSyncRate = 0, tttrElapsed = 0;
    int markerEdges[kMarkers] = {}, markerEnables[kMarkers] = {}, markerHoldoff = 0;
    // Set by a time-tagged load only: whatever the previous data were, a histogram
    // file's data were not histogrammed from a time-tagged file.
    int tttrSourceData = 0;

    // A copy of the model's current values.
    explicit FileLoadStage(const CHistogram& model);
    // Buffers still held (the model's previous ones after a commit, the staged ones
    // after a refusal) are kept for the next load: allocating and first touching
    // 128 MiB of fresh pages costs far more than reading a file from the cache.
    ~FileLoadStage();
    FileLoadStage(const FileLoadStage&) = delete;
    FileLoadStage& operator=(const FileLoadStage&) = delete;
    // Moves the staged values and buffers into the model.
    void CommitTo(CHistogram& model);
    // A cleared count buffer of 65,536 counts for block b (kept for the commit);
    // null when memory runs out.
    uint32_t* NewBuffer(int block, bool cleared);
};
