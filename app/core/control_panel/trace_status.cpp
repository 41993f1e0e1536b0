#include "trace_status.h"

#include "histogram.h"

TraceStatus ComputeTraceStatus(const CHistogram& model, int panelBlock, uint32_t buttonText) {
    TraceStatus s{"    ", kWhite, buttonText, buttonText};
    for (int t = 0; t < kDisplayTraces; ++t) {
        if (model.m_traceMap[t].block != model.m_curBlock) continue;
        if (model.m_traceMap[t].shown) {
            s.blockBackground = model.m_traceColors[t];
        } else {
            s.blockText = std::string(3, '\x82');
            s.blockTextColour = model.m_traceColors[t];
        }
    }
    if (panelBlock >= 0 && panelBlock < kCurveBlocks && model.m_blockValid[panelBlock]) {
        s.titleTextColour = kBlockTakenColour;
    }
    return s;
}
