// Construction, reset for a new document, destruction and the display-buffer
// accessors of the measurement data model.
#include "histogram.h"

#include <clocale>
#include <new>

#include "os.h"

namespace {

// Process-wide: only the first reset in the process copies the profile values.
bool g_firstResetPending = true;

// Valid trace indices are 0 to kDisplayTraces-1, and valid point indices are 0 to
// kHistogramBins-1. The accessors below return fixed defaults outside these ranges.
bool ValidTrace(int trace) {
    return trace >= 0 && trace < kDisplayTraces;
}
bool ValidPoint(int index) {
    return index >= 0 && index < kHistogramBins;
}

// Writes day/month/two-digit year and the time, 17 characters plus the terminator. If the local
// time cannot be obtained or the text does not fit, the field is left empty.
void FormatCreationTime(std::time_t now, char (&field)[18]) {
    std::tm local{};
    if (!OsLocalTime(now, &local) ||
        std::strftime(field, sizeof field, "%d/%m/%y %H:%M:%S", &local) == 0) {
        CopyFixedText(field, "");
    }
}

}  // namespace

// One default colour per display trace; InitialiseModel copies them into traceColors.
const uint32_t kDefaultTraceColors[kDisplayTraces] = {
    0x640000, 0x0000E6, 0x00C800, 0xFF281E, 0x008CF0, 0xF000F0, 0xDCDC00, 0x000096,
    0x00C8C8, 0x005A00, 0x780078, 0x966400, 0x6450FA, 0x003C46, 0xAA7878, 0x1E0046};

CHistogram::CHistogram() : CHistogram(DefaultModelServices()) {}

CHistogram::CHistogram(const ModelServices& services)
    : m_curves(kCurveBlocks), m_rawDataGuid(kCurveBlocks), m_services(services) {
    // With setUserLocale, the C locale follows the user's environment, which changes the number
    // formatting of later C library calls.
    if (m_services.setUserLocale) std::setlocale(LC_ALL, "");
    // Value-initialised: the whole allocation starts zeroed.
    m_displayBuffers = std::make_unique<DisplayCurveBuffer[]>(kDisplayTraces);
    // Order matters: first the defaults, then the stored settings, then the fields taken from the
    // loaded profile. Only then does the hardware open run, because it reads refClockSource.
    InitialiseModel();
    LoadSettings();
    m_instrument.refClockSource = m_profile.refClockSource;
    m_hw.triggerOutputPeriod = m_profile.trigOutP;
    // Without an openHardware hook, the model keeps hardwareActive 0 from InitialiseModel.
    if (m_services.openHardware != nullptr) m_services.openHardware(*this);
}

CHistogram::~CHistogram() = default;

void CHistogram::InitialiseModel() {
    for (int k = 0; k < kResolutionSteps; ++k) {
        // Entry k is 2^k, so k = 3 gives 8.0; the unsigned shift needs k below 32.
        m_instrument.resolutionTable[k] = static_cast<double>(1u << k);
    }
    m_instrument.numBinningSteps = 23;
    for (int i = 0; i < kDisplayTraces; ++i) m_display.traceColors[i] = kDefaultTraceColors[i];
    m_instrument.histLen = kHistogramBins;
    m_instrument.numInputChannels = 0;
    m_instrument.hardwareActive = 0;
    m_instrument.trigOutAlways = 0;
    m_instrument.trigOutWhileMeasuring = 0;
}

std::unique_ptr<CHistogram> CHistogram::CreateObject() {
    try {
        // Returns null instead of throwing when allocation fails; other exceptions still
        // propagate.
        return std::make_unique<CHistogram>();
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

void CHistogram::Serialize(CArchive&) {}

// One process-wide flag for every CHistogram; setting it true makes the next reset copy the
// profile again.
void CHistogram::SetFirstResetPending(bool pending) {
    g_firstResetPending = pending;
}

bool CHistogram::IsFirstResetPending() {
    return g_firstResetPending;
}

std::time_t CHistogram::Now() const {
    return m_services.clock != nullptr ? m_services.clock() : std::time(nullptr);
}

void CHistogram::ResetForNewDocument() {
    // 1. header texts
    m_header = FileHeaderInfo{};
    CopyFixedText(m_header.productName, m_services.productName.c_str());
    CopyFixedText(m_header.creatorName, m_services.productName.c_str());
    CopyFixedText(m_header.creatorVersion, m_services.programVersion.c_str());
    CopyFixedText(m_header.contentVersion, m_services.contentVersion.c_str());
    FormatCreationTime(Now(), m_header.creationTime);
    CopyFixedText(m_header.comment, "Untitled");
    // 2. description, parameters, live values, recording state
    m_meas.numCurves = 0;
    m_meas.bitsPerBin = 32;
    for (MeasurementParameter& p : m_dataSet.params) p = MeasurementParameter{};
    m_live = LiveMeasurement{};
    m_tttr.ClearRun();
    m_cont.ClearRun();
    m_docState.tttrSourceData = 0;
    // 3. curve records
    for (CurveRecord& curve : m_curves) curve = CurveRecord{};
    for (int& valid : m_blockValid) valid = 0;
    for (std::string& guid : m_rawDataGuid) guid.clear();
    // 4. identity trace map, all shown
    for (int i = 0; i < kDisplayTraces; ++i) m_display.traceMap[i] = TraceMapEntry{i, 1};
    // 5.
    m_meas.curBlock = 0;
    m_meas.measMode = kMeasModeInteractive;
    m_dataSet.tresData = 0;
    m_dataSet.seqData = 0;
    m_dataSet.sequencer = SeqDataSet{};
    m_dataSet.paramDeviceName.clear();
    m_display.plotRefresh = 1;
    m_docState.resetDone = 1;
    // 6. settings flow from the profile into the live fields once per process
    if (g_firstResetPending) {
        CopyProfileIntoLiveSettings();
        if (m_services.applySettingsToHardware != nullptr) {
            m_services.applySettingsToHardware(*this);
        }
        g_firstResetPending = false;
    }
}

void CHistogram::BeginSeqDataSet() {
    m_dataSet.seqData = 1;
    m_dataSet.sequencer.nCycles = m_seq.nCycles;
    m_dataSet.sequencer.pause = m_seq.pause;
    m_dataSet.sequencer.runExecutable = m_seq.runExecutable ? 1 : 0;
    m_dataSet.sequencer.hideWindow = m_seq.hideWindow ? 1 : 0;
    m_dataSet.sequencer.executablePath = m_seq.executablePath;
    m_dataSet.sequencer.p2Value = m_seq.p2Value;
    m_dataSet.sequencer.p2Name = m_seq.p2Name;
    m_dataSet.sequencer.p2Unit = m_seq.p2Unit;
    m_dataSet.sequencer.p3Name = m_seq.p3Name;
    m_dataSet.sequencer.p3Unit = m_seq.p3Unit;
    // Every step stores its index; with a program, also parameter 2 and the exit code.
    m_dataSet.sequencer.parameters = m_dataSet.sequencer.runExecutable ? 3 : 1;
}

void CHistogram::TakeRunMarkersFromProfile() {
    for (int i = 0; i < kMarkers; ++i) {
        // Only the lowest bit of each stored edge and enable value is kept, so each becomes 0 or
        // 1.
        m_tttr.markerEdges[i] = m_profile.tttrMarkerEdge[i] & 1;
        m_tttr.markerEnables[i] = m_profile.tttrMarkerEnable[i] & 1;
    }
    m_tttr.markerHoldoff = m_profile.tttrMarkerHoldoff;
}

uint32_t* CHistogram::AllocateCountBuffer(int block) {
    // An out-of-range block gives null. A block keeps its buffer across calls, so a later call
    // returns the same buffer with its counts, not a fresh zeroed one.
    if (block < 0 || block >= kCurveBlocks) return nullptr;
    std::unique_ptr<uint32_t[]>& buffer = m_countBuffers[block];
    // With nothrow, a failed allocation leaves the slot empty and returns null, and the next call
    // tries again; the () zeroes every bin.
    if (!buffer) buffer.reset(new (std::nothrow) uint32_t[kHistogramBins]());
    return buffer.get();
}

std::unique_ptr<uint32_t[]> CHistogram::ExchangeCountBuffer(int block,
                                                            std::unique_ptr<uint32_t[]> buffer) {
    // For an invalid block, the passed buffer comes back untouched and the caller keeps ownership.
    if (block < 0 || block >= kCurveBlocks) return buffer;
    // After the swap, the returned pointer owns the block's former buffer, which may be null.
    m_countBuffers[static_cast<size_t>(block)].swap(buffer);
    return buffer;
}

DisplayPoint CHistogram::GetDisplayPoint(int trace, int index) const {
    if (!ValidTrace(trace)) return {kBeforeFirstPoint, kBeforeFirstPoint};
    const DisplayCurveBuffer& b = m_displayBuffers[trace];
    // An index below the stored range gives the before-first marker in both coordinates.
    if (index < b.first || index < 0) return {kBeforeFirstPoint, kBeforeFirstPoint};
    // first + count itself is returned as stored, but never beyond the buffer.
    if (index > b.first + b.count || !ValidPoint(index)) return {kAfterLastPoint, kAfterLastPoint};
    return b.points[index];
}

int CHistogram::GetDisplayFirst(int trace) const {
    return ValidTrace(trace) ? m_displayBuffers[trace].first : 0;
}

int CHistogram::GetDisplayEnd(int trace) const {
    // One past the last stored point, or 0 for an invalid trace.
    return ValidTrace(trace) ? m_displayBuffers[trace].first + m_displayBuffers[trace].count : 0;
}

int CHistogram::GetDisplayCount(int index, int trace) const {
    // Checks only the array bounds, not the first/count range of the stored points.
    return ValidTrace(trace) && ValidPoint(index) ? m_displayBuffers[trace].counts[index] : 0;
}

float CHistogram::GetDisplayTime(int index, int trace) const {
    return ValidTrace(trace) && ValidPoint(index) ? m_displayBuffers[trace].times[index] : 0.0f;
}

int CHistogram::CountVisibleCurves() const {
    int visible = 0;
    for (const TraceMapEntry& entry : m_display.traceMap) {
        // Counts the trace map entries whose block is in range and valid; two entries that name
        // the same block are both counted.
        if (entry.block >= 0 && entry.block < kCurveBlocks && m_blockValid[entry.block]) {
            ++visible;
        }
    }
    return visible;
}
