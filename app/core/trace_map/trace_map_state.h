#pragma once
// The trace map's choices (which block each display trace shows, and whether it is
// shown) and what they do to the data model, apart from the dialog's window.

#include <string>

#include "histogram.h"
#include "trace_stats.h"

struct TraceMapState {
    int block[kDisplayTraces];
    int shown[kDisplayTraces];
    // Identity mapping, all traces shown.
    TraceMapState();

    void ShowAll(bool shown);
    // Traces 0..15 show blocks base..base+15; the shown flags stay.
    void MapPreset(int base);
    // Trace k is shown when bit k of the mask is set; trace k shows block k.
    void ResetMapping(unsigned showMask);
};

// The apply step: the model's shown flags take the rows' flags, its blocks the rows'
// blocks that lie in 0..511 (compared unsigned).
void ApplyTraceMap(const TraceMapState& state, CHistogram& model);
// The model's mapping into the rows.
void ReadTraceMap(const CHistogram& model, TraceMapState* state);

// The window caption: the base title with the kind of data loaded.
std::string TraceMapCaption(const std::string& baseTitle, const CHistogram& model);

// "view" and "Clear" of a row act only on a valid block while no measurement runs.
bool TraceRowActionsEnabled(const CHistogram& model, int block, bool measuring);

// Clears a block: not valid any more, its counts zero (when it has a buffer), its
// resolution 0. Out-of-range blocks are left alone.
void DeleteBlockData(CHistogram& model, int block);

// The five read-outs of every display trace; empty texts for a block without a curve.
struct TraceMapReadouts {
    TraceStatTexts trace[kDisplayTraces];
};
TraceMapReadouts ComputeTraceMapReadouts(const CHistogram& model);
