#pragma once
// The main view's acquisition control panel, as its owner, with General Settings and
// the SEQ configuration: opening the panel, keeping it in step with the model,
// reopening it at the first idle moment and closing it at exit. The view keeps the
// commands that reach these.

#include <memory>

#include "control_panel_owner.h"

class CCtrlPan;
class CSeqMode;
class MainViewParts;

class ViewControlPanel : public ControlPanelOwner {
  public:
    explicit ViewControlPanel(MainViewParts& view);
    ~ViewControlPanel() override;
    ViewControlPanel(const ViewControlPanel&) = delete;
    ViewControlPanel& operator=(const ViewControlPanel&) = delete;

    // The Control Panel command: opens the panel or brings it forward.
    void Open();
    // The open panel's values from the model; Show also puts them on screen.
    void Sync();
    void SyncAndShow();
    void UpdateCaption();
    void UpdateTraceStatus();
    // Opens the panel when it was open at the last close, leaving the active window so.
    void Reopen();
    // 1 when the panel was open (it is closed now), else 0.
    int CloseForExit();
    void OnGeneralSettings();
    void OnSeqConfig();

    // The open panel, or null.
    CCtrlPan* Panel() const { return m_panel; }
    CSeqMode& SeqMode() { return *m_seqMode; }

    CHistogram& PanelModel() override;
    bool MeasurementRunning() const override;
    bool EndStoppedRun() override;
    void ControlPanelClosed() override { m_panel = nullptr; }
    void OnTraceMap() override;
    void OnStatusWindow() override;

  private:
    MainViewParts& m_view;
    std::unique_ptr<CSeqMode> m_seqMode;
    CCtrlPan* m_panel = nullptr;
};
