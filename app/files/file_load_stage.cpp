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
    std::unique_ptr<uint32_t[]> Take() {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_spare.empty()) return nullptr;
        std::unique_ptr<uint32_t[]> buffer = std::move(m_spare.back());
        m_spare.pop_back();
        return buffer;
    }
    void Give(std::unique_ptr<uint32_t[]> buffer) {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (buffer && m_spare.size() < static_cast<size_t>(kCurveBlocks)) {
            m_spare.push_back(std::move(buffer));
        }
    }

  private:
    std::mutex m_mutex;
    std::vector<std::unique_ptr<uint32_t[]>> m_spare;
};

SpareBuffers& Spares() {
    static SpareBuffers spares;
    return spares;
}

}  // namespace

FileLoadStage::FileLoadStage(const CHistogram& m)
    : header(m.m_header),
      numCurves(m.m_numCurves),
      bitsPerBin(m.m_bitsPerBin),
      curBlock(m.m_curBlock),
      measMode(m.m_measMode),
      subMode(m.m_subMode),
      binning(m.m_binning),
      resolution(m.m_resolution),
      offset(m.m_offset),
      acqTime(m.m_acqTime),
      stopCount(m.m_stopCount),
      stopOnOverflow(m.m_stopOnOverflow),
      restart(m.m_restart),
      countAxisLog(m.m_countAxisLog),
      timeAxisFrom(m.m_timeAxisFrom),
      timeAxisTo(m.m_timeAxisTo),
      countAxisFrom(m.m_countAxisFrom),
      countAxisTo(m.m_countAxisTo),
      tresData(m.m_tresData),
      seqData(m.m_seqData),
      paramDeviceName(m.m_paramDeviceName),
      hw(m.m_hw),
      numInputChannels(m.m_numInputChannels),
      curves(m.m_curves),
      rawDataGuid(m.m_rawDataGuid),
      seqDataSet(m.m_seqDataSet),
      profileHysteresis(m.m_profile.inputHysteresis),
      tttrSyncRate(m.m_tttr.syncRate.load()),
      tttrElapsed(m.m_tttr.elapsedTime.load()),
      markerHoldoff(m.m_tttr.markerHoldoff) {
    std::copy(std::begin(m.m_traceMap), std::end(m.m_traceMap), traceMap);
    std::copy(std::begin(m.m_params), std::end(m.m_params), params);
    std::copy(std::begin(m.m_inputs), std::end(m.m_inputs), inputs);
    std::copy(std::begin(m.m_blockValid), std::end(m.m_blockValid), blockValid);
    std::copy(std::begin(m.m_tttr.markerEdges), std::end(m.m_tttr.markerEdges), markerEdges);
    std::copy(std::begin(m.m_tttr.markerEnables), std::end(m.m_tttr.markerEnables), markerEnables);
}

void FileLoadStage::CommitTo(CHistogram& m) {
    m.m_header = header;
    m.m_numCurves = numCurves;
    m.m_bitsPerBin = bitsPerBin;
    m.m_curBlock = curBlock;
    m.m_measMode = measMode;
    m.m_subMode = subMode;
    m.m_binning = binning;
    m.m_resolution = resolution;
    m.m_offset = offset;
    m.m_acqTime = acqTime;
    m.m_stopCount = stopCount;
    m.m_stopOnOverflow = stopOnOverflow;
    m.m_restart = restart;
    m.m_countAxisLog = countAxisLog;
    m.m_timeAxisFrom = timeAxisFrom;
    m.m_timeAxisTo = timeAxisTo;
    m.m_countAxisFrom = countAxisFrom;
    m.m_countAxisTo = countAxisTo;
    std::copy(std::begin(traceMap), std::end(traceMap), m.m_traceMap);
    std::copy(std::begin(params), std::end(params), m.m_params);
    m.m_tresData = tresData;
    m.m_seqData = seqData;
    m.m_paramDeviceName = paramDeviceName;
    m.m_hw = hw;
    std::copy(std::begin(inputs), std::end(inputs), m.m_inputs);
    m.m_numInputChannels = numInputChannels;
    m.m_curves.swap(curves);
    m.m_rawDataGuid.swap(rawDataGuid);
    std::copy(std::begin(blockValid), std::end(blockValid), m.m_blockValid);
    for (int b = 0; b < kCurveBlocks; ++b) {
        if (buffers[static_cast<size_t>(b)]) {
            buffers[static_cast<size_t>(b)] =
                m.ExchangeCountBuffer(b, std::move(buffers[static_cast<size_t>(b)]));
        }
    }
    m.m_seqDataSet = seqDataSet;
    m.m_profile.inputHysteresis = profileHysteresis;
    m.m_tttr.syncRate = tttrSyncRate;
    m.m_tttr.elapsedTime = tttrElapsed;
    std::copy(std::begin(markerEdges), std::end(markerEdges), m.m_tttr.markerEdges);
    std::copy(std::begin(markerEnables), std::end(markerEnables), m.m_tttr.markerEnables);
    m.m_tttr.markerHoldoff = markerHoldoff;
    m.m_tttrSourceData = tttrSourceData;
    m.m_plotRefresh = 1;
}

FileLoadStage::~FileLoadStage() {
    for (std::unique_ptr<uint32_t[]>& buffer : buffers) Spares().Give(std::move(buffer));
}

uint32_t* FileLoadStage::NewBuffer(int block, bool cleared) {
    std::unique_ptr<uint32_t[]>& buffer = buffers[static_cast<size_t>(block)];
    if (!buffer) buffer = Spares().Take();
    if (buffer) {
        if (cleared) std::fill_n(buffer.get(), kHistogramBins, 0u);
        return buffer.get();
    }
    // Left uninitialised when the caller fills it: the loader reads the counts
    // straight into it and clears only what the file does not cover.
    buffer.reset(cleared ? new (std::nothrow) uint32_t[kHistogramBins]()
                         : new (std::nothrow) uint32_t[kHistogramBins]);
    return buffer.get();
}
