#pragma once
// The time-tagged mode dialog's window as the session sees it: what it was told to
// show, enable and ask, kept for the test to read; questions get a set answer.
#include <string>
#include <vector>

#include "tttr_run_session.h"

class FakeRunUi : public TTTRRunUi {
  public:
    std::vector<std::string> messages, asked, statuses;
    bool answer = true;
    bool settingsEnabled = true, startEnabled = true, stopEnabled = false;
    bool exitDefault = false, icon = false, timerStopped = false, closed = false;
    bool cancelled = false;  // left through the cancel path (the window's OnCancel)
    std::string label;
    bool labelRed = false;
    std::string records;
    int pumps = 0;

    void ShowMessage(const std::string& t) override { messages.push_back(t); }
    bool AskOkCancel(const std::string& t) override {
        asked.push_back(t);
        return answer;
    }
    void SetStatus(const std::string& t) override { statuses.push_back(t); }
    void EnableSettings(bool on) override { settingsEnabled = on; }
    void EnableStart(bool on) override { startEnabled = on; }
    void EnableStop(bool on) override { stopEnabled = on; }
    void MakeExitDefault() override { exitDefault = true; }
    void FocusApply() override {}
    void ShowFileLabel(const std::string& t, bool exists) override {
        label = t;
        labelRed = exists;
    }
    void ShowRecords(const std::string& t) override { records = t; }
    void ShowElapsed(const std::string&) override {}
    void ShowRate(int, const std::string&) override {}
    void ShowWarningIcon(bool on) override { icon = on; }
    void StopTimer() override { timerStopped = true; }
    void CloseDialog() override { closed = true; }
    void CancelDialog() override { cancelled = true; }
    void PumpMessages() override { ++pumps; }
};
