#pragma once
// What the axis panel, the big read-outs and the data cursor need of the main view that
// owns them. Each window tells the view when it goes, so the view never keeps a
// pointer to a window that is gone.

#include <windows.h>

class CHistogram;

class ReadoutOwner {
  public:
    virtual ~ReadoutOwner() = default;
    virtual CHistogram& ReadoutModel() = 0;
    // The window holding the read-out strip (label and value controls).
    virtual HWND ReadoutWindow() = 0;

    // Axis panel: the plot is redrawn with the model's new axes; the panel went.
    virtual void RedrawPlot() = 0;
    virtual void AxisPanelClosed() = 0;

    // Big read-out of index went.
    virtual void BigMeterClosed(int index) = 0;

    // Data cursor: the view's hold state; all views redrawn (the cursor marks follow);
    // the swatch recoloured; Shift and Caps Lock while the dialog has the focus; gone.
    virtual bool HoldActive() = 0;
    virtual void RedrawAllViews() = 0;
    virtual void UpdateCursorColor() = 0;
    virtual void CursorKey(WPARAM virtualKey, bool down) = 0;
    virtual void DataCursorClosed() = 0;
};
