#pragma once
// CDeadtime: the dead-time service test. Start measures the shortest interval between
// consecutive events of input channels 0 and 1 on the open instrument (which must be
// in a time-tagged mode); the rates shown come from timer messages, which nothing
// starts. Intervals outside 79 to 94 ns and rates below 200,000/s are shown in red.
// Nothing in the program opens it, and the program's resources lack its template.

#include "framework.h"

class InstrumentApi;

class CDeadtime : public CDialog {
  public:
    // api: the instrument whose rates the timer shows.
    explicit CDeadtime(InstrumentApi& api, CWnd* parent = nullptr);

  protected:
    BOOL OnInitDialog() override;
    void OnTimer(UINT_PTR id) override;
    HBRUSH OnCtlColor(HDC dc, HWND control, UINT ctlType) override;

    void OnStartTest();

  private:
    InstrumentApi& m_api;
    int m_rate[2] = {0, 0};
    double m_interval[2] = {0, 0};  // ns
};
