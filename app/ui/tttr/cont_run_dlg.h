#pragma once
// CContRun: "Tessarin 770 Continuous Mode" (template 138), the run of a continuous
// measurement: its settings, START, and every 500 ms the banks done, lost blocks, the
// elapsed time and the time to go from the model's continuous-mode values, until the
// banks are done, an error stops it or the user does. Nothing in the program opens
// this dialog.

#include <chrono>

#include "cont_mode_values.h"
#include "dialog.h"

class CHistogram;

class CContRun : public CDialog {
  public:
    CContRun(CHistogram& model, CWnd* parent = nullptr);

    // Filled by the caller before DoModal: the histogram range (ns) and channels of
    // the time axis, and the clock.
    int m_histFrom = 0;
    int m_histTo = 0;
    int m_channels = 0;
    bool m_externalClock = false;

    static constexpr UINT_PTR kTimerId = 2;

  protected:
    BOOL OnInitDialog() override;
    void OnCancel() override;
    void OnTimer(UINT_PTR id) override;

  private:
    void OnStart();
    void ShowProgress();
    void ShowEnd();
    double ElapsedSeconds() const;

    CHistogram& m_model;
    std::chrono::steady_clock::time_point m_start{};
    float m_timePerBlock = 0;  // s
    float m_timePerBank = 0;   // s
    float m_totalTime = 0;     // s
};
