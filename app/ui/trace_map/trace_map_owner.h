#pragma once
// What the trace map needs of the window that opens it (the main view): the data
// model, the view's read-out texts, and the view's steps that follow a change.

#include "histogram.h"
#include "trace_map_state.h"

class TraceMapOwner {
  public:
    virtual ~TraceMapOwner() = default;
    virtual CHistogram& TraceMapModel() = 0;
    virtual bool IsMeasuring() const = 0;
    // Fills the dialog from the model: colours, mapping, read-out texts.
    virtual void RefreshTraceMap() = 0;
    // Copies the dialog's mapping into the model and refreshes its block list.
    virtual void TakeTraceMapFromDialog() = 0;
    // The control panel's block status, when the panel is open.
    virtual void UpdateControlPanelTraceStatus() = 0;
    // A redraw of every view of the document, and of the view's plot area only.
    virtual void RedrawAllViews() = 0;
    virtual void RepaintPlotArea() = 0;
    // The curve details of display trace `trace`, showing `block`, modal.
    virtual void OpenCurveDetails(int trace, int block) = 0;
    // The dialog is going: the owner forgets its pointer.
    virtual void TraceMapClosed() = 0;
};
