#pragma once
// Controls placed inside one pane of a status bar, sized to the pane and re-fitted
// when the frame changes size. The program uses CStatusStatic for the rate-warning
// icon of its status bar.

#include "controls.h"

class CStatusControl : public CWnd {
  public:
    // Moves the control onto the pane its control id names (call after the bars were
    // laid out, for example in the frame's size handler).
    static void Reposition(CWnd* control);
};

class CStatusStatic : public CStatic {
  public:
    // Creates the static as a child of the bar in the pane of paneId, with the bar's
    // font and no text. Non-zero on success.
    BOOL Create(CStatusBar* bar, UINT paneId, DWORD style);
};

// The pane's rectangle for a new control; clears the pane's text. A hidden pane gives
// a rectangle 1 pixel wide just right of the bar, and the result 0 (else 1).
int PaneRectangle(CStatusBar* bar, UINT paneId, RECT* rect);
