#pragma once
// What the control panel needs of the main view that owns it.

class CHistogram;

class ControlPanelOwner {
  public:
    virtual ~ControlPanelOwner() = default;
    virtual CHistogram& PanelModel() = 0;
    // A histogram measurement runs in the view.
    virtual bool MeasurementRunning() const = 0;
    // A run that Stop ended, whose end is still to come, ends now (before the panel
    // changes a block or a setting under it); false when it cannot yet.
    virtual bool EndStoppedRun() { return true; }
    // The panel goes: the view clears its pointer to it.
    virtual void ControlPanelClosed() = 0;
    // The block colour label was clicked: the trace map opens or comes forward.
    virtual void OnTraceMap() = 0;
    // The (hidden) "Status" button: the status window.
    virtual void OnStatusWindow() = 0;
};
