/*
 * Starts from a white background and the button-text colour, then looks at every display trace
 * mapped to the model's current block. A shown trace sets the background, a hidden one sets three
 * marks in its colour, and a later matching trace overrides an earlier one. The title turns red
 * only for an in-range panel block that holds a valid curve.
 */
#include "trace_status.h"

#include "histogram.h"

TraceStatus ComputeTraceStatus(const CHistogram& model, int panelBlock, uint32_t buttonText) {
    TraceStatus s{"    ", kWhite, buttonText, buttonText};
    for (int t = 0; t < kDisplayTraces; ++t) {
        if (model.m_display.traceMap[t].block != model.m_meas.curBlock) continue;
        if (model.m_display.traceMap[t].shown) {
            s.blockBackground = model.m_display.traceColors[t];
        } else {
            s.blockText = std::string(3, '\x82');
            s.blockTextColour = model.m_display.traceColors[t];
        }
    }
    if (panelBlock >= 0 && panelBlock < kCurveBlocks && model.m_blockValid[panelBlock]) {
        s.titleTextColour = kBlockTakenColour;
    }
    return s;
}
