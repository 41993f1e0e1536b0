#pragma once
// What the view's run control needs from the windows around it: the view's two
// window timers, boxes, the status bar, the read-outs, the document and the modeless
// panels. The program's view passes its window glue; tests pass a recorder.
// Calls into a panel do nothing while that panel is closed.

#include <string>

class RunControlUi {
  public:
    virtual ~RunControlUi() = default;

    // Window timers of the view; SetTimer returns false when the system refuses one.
    virtual bool SetTimer(int id, int periodMs) = 0;
    virtual void KillTimer(int id) = 0;

    // Modal boxes.
    virtual void ShowMessage(const std::string& text) = 0;
    virtual bool AskOkCancel(const std::string& text) = 0;  // true: OK

    // Main window: status pane 1 (repainted at once), warning icon, the idle
    // command-update message to all descendants, the active frame repainted at once,
    // the wait cursor.
    virtual void SetStatusText(const std::string& text) = 0;
    virtual void SetWarningIcon(const std::string& text) = 0;
    virtual void UpdateCommandStates() = 0;
    virtual void RepaintFrame() = 0;
    virtual void SetWaitCursor(bool wait) = 0;

    // The view: the five curve read-outs, one read-out's text and enabling, an open
    // big read-out's repaint, redraw of the plot area or of everything.
    virtual void EnableRateFields(bool enable) = 0;
    virtual void SetReadoutText(int controlId, const std::string& text) = 0;
    virtual void EnableReadout(int controlId, bool enable) = 0;
    virtual void RepaintBigMeter(int index) = 0;
    virtual void RedrawPlotArea() = 0;
    virtual void RedrawView() = 0;

    // The document.
    virtual bool DocumentModified() const = 0;
    virtual void SetDocumentModified() = 0;

    // Panels.
    virtual void CloseDataCursor() = 0;
    // Control panel: its controls into its members (false: a range check refused a
    // value; true when closed), its OK operation, its setting controls, its block
    // status, the block shown in its current-block value and edit box, its
    // measurement-mode combo box.
    virtual bool ControlPanelTakeValues() = 0;
    virtual void ControlPanelOk() = 0;
    virtual void ControlPanelEnableControls(bool enable) = 0;
    virtual void ControlPanelUpdateTraceStatus() = 0;
    virtual void ControlPanelShowBlock(int block) = 0;
    virtual void ControlPanelEnableModeCombo(bool enable) = 0;
    // Trace map: reset to the identity with the show mask, then take it into the model
    // (its OK); the refresh of every tick (texts, blocks and shown flags back into the
    // model, CurveShow 0, block list, the data cursor's swatch).
    virtual void TraceMapReset(int showMask) = 0;
    virtual void TraceMapTickRefresh() = 0;
};
