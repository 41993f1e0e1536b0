#pragma once
// CTTTRCorr: "TTTR Mode Real-Time Correlator", the time-tagged recording during which
// the real-time correlator correlates two groups of inputs, A and B; the plot shows the
// results every update interval and they can be exported as ".cor" text.

#include <array>

#include "corr_plot_wnd.h"
#include "corr_run_params.h"
#include "tttr_run_dlg.h"

class CTTTRCorr : public CTTTRRun {
  public:
    explicit CTTTRCorr(CWnd* parent);
    ~CTTTRCorr() override;

    // Copies the correlator's outputs into the plot and repaints it.
    void UpdateResults();

  protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    void OnOK() override;
    void OnCancel() override;
    bool OnNotify(const NMHDR& header, LRESULT* result) override;

    int PrepareRun() override;
    void OnRunTick(unsigned ticks) override;
    void OnRunStopped() override;
    HBRUSH CtlColorHook(HDC dc, HWND control) override;

  private:
    void OnReset();
    void OnChannelBox();
    void OnShowBox();
    bool OnSaveResults();
    void ReadProfile();
    void WriteProfile();
    void EnableChannelBoxes(bool on);
    int InputChannels() const;
    void OnSpin(int id, int delta);

    CCorrPlotWnd m_plot;
    int m_pointsIndex = 2;
    int m_maskA = 1;
    int m_maskB = 1;
    int m_accumulate = 1;  // 1 integrating, 0 oscillating
    float m_updateTime = 1;
    int m_lastUpdateTick = 0;
    int m_unsaved = 0;
    int m_closing = 0;
    ts770::CorrRunParams m_params;

    // The correlator's outputs: its compute passes write them.
    std::array<double, ts770::kCorrMaxLags> m_tau{}, m_gAA{}, m_gAB{}, m_gBB{}, m_gBA{};
    double m_startTime = 0;
    double m_timeSpan = 0;
    int m_nA = 0;
    int m_nB = 0;
    bool m_correlatorSet = false;
};
