/*
 * The dialog edits a TraceMapState through ShowAll, MapPreset and ResetMapping. ApplyTraceMap then
 * writes it into the model's m_display.traceMap, and ReadTraceMap fills it back from the model.
 * The row actions, block deletion and read-outs work directly on the model. Each of them guards
 * block indices with ValidBlock before touching m_blockValid, the count buffers or m_curves.
 */
#include "trace_map_state.h"

#include <algorithm>

namespace {

bool ValidBlock(int block) {
    // A negative block turns into a huge unsigned value, so -1 fails the same single comparison as
    // a block past the end.
    return static_cast<unsigned>(block) < kCurveBlocks;
}

}  // namespace

TraceMapState::TraceMapState() {
    for (int k = 0; k < kDisplayTraces; ++k) {
        block[k] = k;
        shown[k] = 1;
    }
}

void TraceMapState::ShowAll(bool on) {
    std::fill(std::begin(shown), std::end(shown), on ? 1 : 0);
}

void TraceMapState::MapPreset(int base) {
    // Nothing is checked here. Blocks at or past kCurveBlocks are dropped later by ApplyTraceMap,
    // and those traces keep the model's old block.
    for (int k = 0; k < kDisplayTraces; ++k) block[k] = base + k;
}

void TraceMapState::ResetMapping(unsigned showMask) {
    for (int k = 0; k < kDisplayTraces; ++k) {
        // Only bits 0..kDisplayTraces-1 of the mask are used.
        shown[k] = (showMask >> k) & 1u;
        block[k] = k;
    }
}

void ApplyTraceMap(const TraceMapState& state, CHistogram& model) {
    for (int k = 0; k < kDisplayTraces; ++k) {
        model.m_display.traceMap[k].shown = state.shown[k];
        // The shown flag is copied unconditionally, but an invalid block leaves the model's block
        // as it was.
        if (ValidBlock(state.block[k])) model.m_display.traceMap[k].block = state.block[k];
    }
}

void ReadTraceMap(const CHistogram& model, TraceMapState* state) {
    for (int k = 0; k < kDisplayTraces; ++k) {
        state->block[k] = model.m_display.traceMap[k].block;
        state->shown[k] = model.m_display.traceMap[k].shown;
    }
}

std::string TraceMapCaption(const std::string& baseTitle, const CHistogram& model) {
    // TRES is tested first, so a data set flagged both ways is captioned as TRES.
    if (model.m_dataSet.tresData) return baseTitle + " - (this is a TRES mode file)";
    if (model.m_dataSet.seqData) return baseTitle + " - (this is a SEQ mode file)";
    return baseTitle;
}

bool TraceRowActionsEnabled(const CHistogram& model, int block, bool measuring) {
    return ValidBlock(block) && model.m_blockValid[block] && !measuring;
}

void DeleteBlockData(CHistogram& model, int block) {
    if (!ValidBlock(block)) return;
    model.m_blockValid[block] = 0;
    if (uint32_t* counts = model.CountBuffer(block)) std::fill(counts, counts + kHistogramBins, 0u);
    // m_curves may have fewer entries than there are blocks. The bins and the counts stay
    // untouched when the block has no curve record.
    if (static_cast<size_t>(block) < model.m_curves.size()) model.m_curves[block].resolution = 0;
}

TraceMapReadouts ComputeTraceMapReadouts(const CHistogram& model) {
    TraceMapReadouts readouts;
    for (int k = 0; k < kDisplayTraces; ++k) {
        const int block = model.m_display.traceMap[k].block;
        // These traces keep the default, empty texts.
        if (!ValidBlock(block) || !model.m_blockValid[block] ||
            static_cast<size_t>(block) >= model.m_curves.size()) {
            continue;
        }
        const CurveRecord& curve = model.m_curves[block];
        readouts.trace[k] = ComputeTraceStats(model.CountBuffer(block), curve.numberOfBins,
                                              curve.resolution, model.m_meas.resolution);
    }
    return readouts;
}
