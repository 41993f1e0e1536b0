#pragma once
// The run control's way to the windows around the main view: the view's timers and
// read-outs, the main frame's status pane and warning icon, message boxes. Panels that
// do not exist yet take the calls as closed panels do.

#include "run_control.h"
#include "run_control_ui.h"
#include "sequencer.h"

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
    void RepaintBigMeter(int) override {}
    void RedrawPlotArea() override;
    void RedrawView() override;
    bool DocumentModified() const override;
    void SetDocumentModified() override;
    void CloseDataCursor() override {}
    bool ControlPanelTakeValues() override { return true; }
    void ControlPanelOk() override {}
    void ControlPanelEnableControls(bool) override {}
    void ControlPanelUpdateTraceStatus() override {}
    void ControlPanelShowBlock(int) override {}
    void ControlPanelEnableModeCombo(bool) override {}
    void TraceMapReset(int) override {}
    void TraceMapTickRefresh() override {}

    // The measurement timer is set: a run goes on, or a stopped one awaits the tick
    // that ends it.
    bool MeasurementTimerSet() const { return m_measurementTimerSet; }

  private:
    CTessarinView& m_view;
    bool m_measurementTimerSet = false;
};

// The sequencer until its own window exists: never configured, so a SEQ run does not
// start (the run control says so).
class ShellSequencer : public Sequencer {
  public:
    int CheckSettings(const SeqSettings&) override { return 0; }
    int Reset() override { return 0; }
    int StartNextStep(int*, std::string* text) override {
        if (text) *text = "SEQ mode is not available.";
        return -1;
    }
    int GetStepState(int*, std::string*, int*) override { return 0; }
    int AcknowledgeStep() override { return 0; }
};
