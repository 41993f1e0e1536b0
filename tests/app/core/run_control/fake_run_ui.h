/*
 * Records the run control's UI calls and stands in for its sequencer in tests. FakeRunUi appends
 * one text line per call to log, keeps timer and read-out state in maps, and answers questions
 * from public flags that a test sets before it acts. Count, Messages and LastStatus then search
 * that log by prefix. FakeSequencer moves its index through steps with no pause: StartNextStep
 * jumps to state 3, GetStepState reports it, and AcknowledgeStep returns it to state 0, so each
 * step must be acknowledged before the next one starts.
 */
#pragma once
// Recorders for the run control's windows and sequencer. Every UI call is logged as
// one line ("SetTimer 0 100", "Message <text>", ...).

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "run_control_ui.h"
#include "sequencer.h"

class FakeRunUi : public RunControlUi {
  public:
    std::vector<std::string> log;
    // SetTimer stores true and KillTimer stores false. Looking up an id that was never set through
    // operator[] also yields false, which tests rely on.
    std::map<int, bool> timers;  // set and not killed
    // When true, SetTimer still logs the attempt but reports failure and marks no timer.
    bool refuseTimers = false;
    bool modified = false;
    bool askAnswer = true;
    bool panelTakesValues = true;
    std::string warningIcon;
    std::map<int, std::string> readouts;
    // Called from inside ShowMessage after the line is logged, so a test can act while the run
    // control waits on a box.
    std::function<void()> onMessage;  // runs while a box is open

    bool SetTimer(int id, int period) override {
        Log("SetTimer " + std::to_string(id) + " " + std::to_string(period));
        if (refuseTimers) return false;
        timers[id] = true;
        return true;
    }
    void KillTimer(int id) override {
        Log("KillTimer " + std::to_string(id));
        timers[id] = false;
    }
    void ShowMessage(const std::string& text) override {
        Log("Message " + text);
        if (onMessage) onMessage();
    }
    bool AskOkCancel(const std::string& text) override {
        Log("Ask " + text);
        return askAnswer;
    }
    void SetStatusText(const std::string& text) override { Log("Status " + text); }
    // The warning icon and the read-outs are kept in fields, not logged, so they never show up in
    // Count or LastStatus.
    void SetWarningIcon(const std::string& text) override { warningIcon = text; }
    void UpdateCommandStates() override { Log("UpdateCommands"); }
    void RepaintFrame() override { Log("RepaintFrame"); }
    void SetWaitCursor(bool wait) override { Log(wait ? "Wait" : "NoWait"); }
    void EnableRateFields(bool e) override { Log(std::string("RateFields ") + (e ? "1" : "0")); }
    // Only the last text per read-out id is kept.
    void SetReadoutText(int id, const std::string& text) override { readouts[id] = text; }
    void EnableReadout(int id, bool e) override {
        Log("EnableReadout " + std::to_string(id) + (e ? " 1" : " 0"));
    }
    void RepaintBigMeter(int i) override { Log("BigMeter " + std::to_string(i)); }
    void RedrawPlotArea() override { Log("RedrawPlot"); }
    void RedrawView() override { Log("RedrawView"); }
    bool DocumentModified() const override { return modified; }
    void SetDocumentModified() override { modified = true; }
    void CloseDataCursor() override { Log("CloseDataCursor"); }
    bool ControlPanelTakeValues() override { return panelTakesValues; }
    void ControlPanelOk() override { Log("PanelOk"); }
    void ControlPanelEnableControls(bool e) override {
        Log(std::string("PanelControls ") + (e ? "1" : "0"));
    }
    void ControlPanelUpdateTraceStatus() override { Log("PanelTraceStatus"); }
    void ControlPanelShowBlock(int b) override { Log("PanelBlock " + std::to_string(b)); }
    void ControlPanelEnableModeCombo(bool e) override {
        Log(std::string("ModeCombo ") + (e ? "1" : "0"));
    }
    void TraceMapReset(int mask) override { Log("TraceMapReset " + std::to_string(mask)); }
    // Logs nothing, so ticks don't fill the log.
    void TraceMapTickRefresh() override {}

    // compare(0, prefix.size(), prefix) is 0 only when the line starts with the prefix. For
    // example, "SetTimer" matches "SetTimer 0 100", and "RateFields 1" does not match "RateFields
    // 0". An empty prefix counts every line.
    int Count(const std::string& prefix) const {
        int n = 0;
        for (const std::string& l : log) n += l.compare(0, prefix.size(), prefix) == 0;
        return n;
    }
    // Strips the 8-character "Message " prefix, leaving the box text in call order.
    std::vector<std::string> Messages() const {
        std::vector<std::string> out;
        for (const std::string& l : log) {
            if (l.compare(0, 8, "Message ") == 0) out.push_back(l.substr(8));
        }
        return out;
    }
    // Scans from the newest line, so it returns the most recent status; it returns "" when none
    // was set.
    std::string LastStatus() const {
        for (auto it = log.rbegin(); it != log.rend(); ++it) {
            if (it->compare(0, 7, "Status ") == 0) return it->substr(7);
        }
        return "";
    }

  private:
    void Log(const std::string& line) { log.push_back(line); }
};

// A sequencer without step program or pause: every started step is finished at once.
class FakeSequencer : public Sequencer {
  public:
    int steps = 2;
    // -1 means no step started yet; Reset returns the index here.
    int index = -1;
    int state = 0;
    int checkResult = 1;
    // A negative value makes Reset fail and leaves index and state unchanged.
    int resetResult = 0;
    int startResult = 0;  // forced result of StartNextStep when not 0
    int exitCode = 0;
    // Only affects GetStepState while state is 0.
    int failState = 0;  // -1: GetStepState reports a failure in the idle state
    int acknowledged = 0;

    int CheckSettings(const SeqSettings&) override { return checkResult; }
    int Reset() override {
        if (resetResult < 0) return resetResult;
        index = -1;
        state = 0;
        return 0;
    }
    // With steps = 2 and index -1, the first call moves index to 0, the second to 1, and the third
    // returns -4 with *i = 1. A nonzero startResult returns before the index moves.
    int StartNextStep(int* i, std::string* text) override {
        *i = index;
        if (startResult != 0) {
            *text = "CreateThread failed with error 8: no memory\n";
            return startResult;
        }
        if (index >= steps - 1) {
            *text = "Stop index reached.";
            return -4;
        }
        *i = ++index;
        state = 3;
        return 0;
    }
    // Returns the state itself: 0 when idle, 3 when finished. Only the finished state fills in the
    // exit code.
    int GetStepState(int* i, std::string* text, int* code) override {
        *i = index;
        *text = "No error.";
        if (state == 0 && failState < 0) {
            *text = " SEQ exe failed at index  0 with retcode -1";
            return -1;
        }
        if (state == 3) {
            *code = exitCode;
            *text = " SEQ finished at index " + std::to_string(index);
        }
        return state;
    }
    // Counts every call, including failed ones. Returns -5 when the step is not in state 3, so a
    // double acknowledge fails.
    int AcknowledgeStep() override {
        ++acknowledged;
        if (state != 3) return -5;
        state = 0;
        return 0;
    }
};
