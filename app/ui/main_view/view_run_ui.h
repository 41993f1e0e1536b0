#pragma once
// The run control's way to the windows around the main view: the view's timers and
// read-outs, the main frame's status pane and warning icon, message boxes, and the
// view's panels. Calls into a panel that is closed, or has no window yet, do nothing.

#include "run_control.h"
#include "run_control_ui.h"

class CTessarinView;

class ViewRunUi : public RunControlUi {
  public:
    explicit ViewRunUi(CTessarinView& view) : m_view(view) {}

    bool SetTimer(int id, int periodMs) override;
    void KillTimer(int id) override;
    void ShowMessage(const std::string& text) override;
    bool AskOkCancel(const std::string& text) override;
    void SetStatusText(const std::string& text) override;
    void SetWarningIcon(const std::string& text) override;
    void UpdateCommandStates() override;
    void RepaintFrame() override;
    void SetWaitCursor(bool wait) override;
    void EnableRateFields(bool enable) override;
    void SetReadoutText(int controlId, const std::string& text) override;
    void EnableReadout(int controlId, bool enable) override;
    void RepaintBigMeter(int index) override;
    void RedrawPlotArea() override;
    void RedrawView() override;
    bool DocumentModified() const override;
    void SetDocumentModified() override;
    void CloseDataCursor() override;
    // Control panel and trace map.
    bool ControlPanelTakeValues() override;
    void ControlPanelOk() override;
    void ControlPanelEnableControls(bool enable) override;
    void ControlPanelUpdateTraceStatus() override;
    void ControlPanelShowBlock(int block) override;
    void ControlPanelEnableModeCombo(bool enable) override;
    void TraceMapReset(int showMask) override;
    void TraceMapTickRefresh() override;

  private:
    CTessarinView& m_view;
};
