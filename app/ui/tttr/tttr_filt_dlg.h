#pragma once
// CTTTRFilt: "Tessarin 770 Filtered TTTR Mode", the time-tagged recording with the
// instrument's on-board event filter, a filter test that shows the rates before and
// after the filter, and event-filter settings files (".efs").

#include "filter_device_api.h"
#include "filter_settings.h"
#include "model_records.h"
#include "tttr_run_dlg.h"

class CTTTRFilt : public CTTTRRun {
  public:
    explicit CTTTRFilt(CWnd* parent);

    // The library calls of the filter (not owned); the view passes the program's.
    ts770::FilterDeviceApi* m_filterApi = nullptr;
    // The dialog's values; the view fills them from the model's live filter settings.
    void SetFilterSettings(const ts770::FilterModelSettings& settings);

    int ApplyFilter();

  protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    void OnOK() override;
    void OnCancel() override;
    void OnDestroy() override;
    bool OnNotify(const NMHDR& header, LRESULT* result) override;

    int PrepareRun() override;
    void OnIdleTick() override;
    void OnRunStopped() override;

  private:
    void OnModeSwitch(int mode);
    void OnTestRun();
    void OnTestStop();
    void OnLoadFilterFile();
    void OnSaveFilterFile();
    bool TakeValues();
    void ReadBoxes();
    void ShowBoxes();
    void EnableFilterControls(bool on);
    void EnableSyncBoxes();
    void ClearTestReadouts();
    int InputChannels() const;
    bool IsT2() const { return m_mode == kMeasModeT2; }

    ts770::FilterForm m_form;
    float m_timeRangeNs = 0;
    int m_matchCount = 1;
    int m_firstApply = 1;
    int m_testRun = 0;
};
