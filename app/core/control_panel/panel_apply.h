#pragma once
// Applying the control panel: each group of settings is compared with the model and
// written to the model and the instrument only when it changed, so applying an
// unchanged panel makes no library call. Numbers are compared the way they are
// stored: the period in whole ns, the time in whole ms, the resolution as its
// binning code.

#include "panel_values.h"

class CHistogram;

// Bin width of a binning code in ns, to 5 significant digits, from the first entry of
// the model's resolution table (ps); 0 when that is not a positive number.
double ResolutionForBinning(double baseResolutionPs, int code);
double ResolutionForBinning(const CHistogram& model, int code);
// The first binning code whose bin width is at least resolutionNs (as shown, to 5
// digits); -1 when none is.
int BinningForResolution(const CHistogram& model, double resolutionNs);

// Whole ns of a period in µs, and whole ms of a time in s (rounded, never truncated).
int PeriodNs(float periodUs);
int TimeMs(float seconds);

// Rows the instrument has: the sync row always, input row r when it has r channels.
bool RowPresent(const CHistogram& model, int row);

// One row's trigger values (mode, CFD zero cross and level, edge and edge level) into
// the model and the instrument when they differ; 0 or the library's failure code
// (not reported here). A row the instrument lacks does nothing.
int ApplyTriggerRow(const ControlPanelValues& values, CHistogram& model, int row);

// The whole panel, in the order the instrument needs; running: a histogram
// measurement runs in the view (stopped and started around settings that need it).
// A failing trigger, offset or dead-time setting is reported and ends the pass
// (its code is returned); otherwise 0. The panel values get the model's binning,
// resolution and offset back.
int ApplyPanel(ControlPanelValues& values, CHistogram& model, bool running);
