// Capture and commit of the values a file load sets.
#include "file_load_stage.h"

#include <algorithm>
#include <mutex>
#include <new>
#include <vector>

namespace {

// Count buffers between loads, at most as many as there are curve memories.
class SpareBuffers {
  public:
    // Returns the most recently given spare, or null when the pool is empty.
    std::unique_ptr<uint32_t[]> Take() {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_spare.empty()) return nullptr;
        std::unique_ptr<uint32_t[]> buffer = std::move(m_spare.back());
        m_spare.pop_back();
        return buffer;
    }
    void Give(std::unique_ptr<uint32_t[]> buffer) {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Null buffers are dropped. Beyond kCurveBlocks spares, the given buffer is freed when its
        // unique_ptr goes out of scope.
        if (buffer && m_spare.size() < static_cast<size_t>(kCurveBlocks)) {
            m_spare.push_back(std::move(buffer));
        }
    }

  private:
    std::mutex m_mutex;
    std::vector<std::unique_ptr<uint32_t[]>> m_spare;
};

// A function-local static, made on first use and shared by every stage; the mutex lets several
// stages use it at once.
SpareBuffers& Spares() {
    static SpareBuffers spares;
    return spares;
}

}  // namespace

// Copies every value a load can change, so the loader edits only the stage. The model changes only
// in CommitTo, and a refused load leaves it as it was. The TTTR rate and elapsed time are read
// with load().
FileLoadStage::FileLoadStage(const CHistogram& m)
    : header(m.m_header),
      numCurves(m.m_meas.numCurves),
      bitsPerBin(m.m_meas.bitsPerBin),
      curBlock(m.m_meas.curBlock),
      measMode(m.m_meas.measMode),
      subMode(m.m_meas.subMode),
      binning(m.m_meas.binning),
      resolution(m.m_meas.resolution),
      offset(m.m_meas.offset),
      acqTime(m.m_meas.acqTime),
      stopCount(m.m_meas.stopCount),
      stopOnOverflow(m.m_meas.stopOnOverflow),
      restart(m.m_meas.restart),
      countAxisLog(m.m_display.countAxisLog),
      timeAxisFrom(m.m_display.timeAxisFrom),
      timeAxisTo(m.m_display.timeAxisTo),
      countAxisFrom(m.m_display.countAxisFrom),
      countAxisTo(m.m_display.countAxisTo),
      tresData(m.m_dataSet.tresData),
      seqData(m.m_dataSet.seqData),
      paramDeviceName(m.m_dataSet.paramDeviceName),
      hw(m.m_hw),
      numInputChannels(m.m_instrument.numInputChannels),
      curves(m.m_curves),
      rawDataGuid(m.m_rawDataGuid),
      seqDataSet(m.m_dataSet.sequencer),
      profileHysteresis(m.m_profile.inputHysteresis),
      tttrSyncRate(m.m_tttr.syncRate.load()),
      tttrElapsed(m.m_tttr.elapsedTime.load()),
      markerHoldoff(m.m_tttr.markerHoldoff) {
    // C arrays cannot be copied in the initializer list, so they are copied element by element
    // here.
    std::copy(std::begin(m.m_display.traceMap), std::end(m.m_display.traceMap), traceMap);
    std::copy(std::begin(m.m_dataSet.params), std::end(m.m_dataSet.params), params);
    std::copy(std::begin(m.m_inputs), std::end(m.m_inputs), inputs);
    std::copy(std::begin(m.m_blockValid), std::end(m.m_blockValid), blockValid);
    std::copy(std::begin(m.m_tttr.markerEdges), std::end(m.m_tttr.markerEdges), markerEdges);
    std::copy(std::begin(m.m_tttr.markerEnables), std::end(m.m_tttr.markerEnables), markerEnables);
}

// Curves and the raw-data GUID are swapped rather than copied. After the commit the stage holds
// the model's old ones, which go away with the stage.
void FileLoadStage::CommitTo(CHistogram& m) {
    m.m_header = header;
    m.m_meas.numCurves = numCurves;
    m.m_meas.bitsPerBin = bitsPerBin;
    m.m_meas.curBlock = curBlock;
    m.m_meas.measMode = measMode;
    m.m_meas.subMode = subMode;
    m.m_meas.binning = binning;
    m.m_meas.resolution = resolution;
    m.m_meas.offset = offset;
    m.m_meas.acqTime = acqTime;
    m.m_meas.stopCount = stopCount;
    m.m_meas.stopOnOverflow = stopOnOverflow;
    m.m_meas.restart = restart;
    m.m_display.countAxisLog = countAxisLog;
    m.m_display.timeAxisFrom = timeAxisFrom;
    m.m_display.timeAxisTo = timeAxisTo;
    m.m_display.countAxisFrom = countAxisFrom;
    m.m_display.countAxisTo = countAxisTo;
    std::copy(std::begin(traceMap), std::end(traceMap), m.m_display.traceMap);
    std::copy(std::begin(params), std::end(params), m.m_dataSet.params);
    m.m_dataSet.tresData = tresData;
    m.m_dataSet.seqData = seqData;
    m.m_dataSet.paramDeviceName = paramDeviceName;
    m.m_hw = hw;
    std::copy(std::begin(inputs), std::end(inputs), m.m_inputs);
    m.m_instrument.numInputChannels = numInputChannels;
    m.m_curves.swap(curves);
    m.m_rawDataGuid.swap(rawDataGuid);
    std::copy(std::begin(blockValid), std::end(blockValid), m.m_blockValid);
    // Only blocks the loader filled through NewBuffer are exchanged. The model's old buffer comes
    // back into the slot and is handed to the spares when the stage is destroyed.
    for (int b = 0; b < kCurveBlocks; ++b) {
        if (buffers[static_cast<size_t>(b)]) {
            buffers[static_cast<size_t>(b)] =
                m.ExchangeCountBuffer(b, std::move(buffers[static_cast<size_t>(b)]));
        }
    }
    m.m_dataSet.sequencer = seqDataSet;
    m.m_profile.inputHysteresis = profileHysteresis;
    m.m_tttr.syncRate = tttrSyncRate;
    m.m_tttr.elapsedTime = tttrElapsed;
    std::copy(std::begin(markerEdges), std::end(markerEdges), m.m_tttr.markerEdges);
    std::copy(std::begin(markerEnables), std::end(markerEnables), m.m_tttr.markerEnables);
    m.m_tttr.markerHoldoff = markerHoldoff;
    m.m_docState.tttrSourceData = tttrSourceData;
    // Set so that the display draws the loaded data again.
    m.m_display.plotRefresh = 1;
}

// Each buffer the stage still holds goes to the pool: an unused new one, or the model's old one
// after a commit. Null ones and those beyond the pool's limit are dropped.
FileLoadStage::~FileLoadStage() {
    for (std::unique_ptr<uint32_t[]>& buffer : buffers) Spares().Give(std::move(buffer));
}

// Uses the block's buffer from an earlier call, else a spare, else a new allocation. With cleared,
// all kHistogramBins counts are zero.
uint32_t* FileLoadStage::NewBuffer(int block, bool cleared) {
    std::unique_ptr<uint32_t[]>& buffer = buffers[static_cast<size_t>(block)];
    if (!buffer) buffer = Spares().Take();
    if (buffer) {
        // A reused buffer still holds old counts, so it is zeroed only when cleared is asked for.
        if (cleared) std::fill_n(buffer.get(), kHistogramBins, 0u);
        return buffer.get();
    }
    // Left uninitialised when the caller fills it: the loader reads the counts
    // straight into it and clears only what the file does not cover.
    buffer.reset(cleared ? new (std::nothrow) uint32_t[kHistogramBins]()
                         : new (std::nothrow) uint32_t[kHistogramBins]);
    // The nothrow new returns null when memory runs out, so the caller must check the result.
    return buffer.get();
}
