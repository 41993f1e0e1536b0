#pragma once
// CTTTRRun: "Tessarin 770 TTTR Mode", the modal dialog that records a time-tagged data
// file. Its logic is TTTRRunSession's (portable); this class is the window around it.
// The view sets the model, the start values and the folder before DoModal.

#include <memory>
#include <string>

#include "framework.h"
#include "tttr_run_session.h"

class CHistogram;

class CTTTRRun : public CDialog, private TTTRRunUi {
  public:
    explicit CTTTRRun(CWnd* parent);
    ~CTTTRRun() override;

    CHistogram* m_pModel = nullptr;
    double m_acquisitionTime = 10;  // s
    int m_mode = 2;
    std::string m_folder;

  protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    void OnOK() override;
    void OnCancel() override;
    void OnTimer(UINT_PTR id) override;
    bool OnNotify(const NMHDR& header, LRESULT* result) override;
    HBRUSH OnCtlColor(HDC dc, HWND control, UINT ctlType) override;

  private:
    void OnStart();
    void OnBrowse();
    void OnModeRadio(int mode);
    void OnWarningIcon();
    void ShowValues();

    // TTTRRunUi
    void ShowMessage(const std::string& text) override;
    bool AskOkCancel(const std::string& text) override;
    void SetStatus(const std::string& text) override;
    void EnableSettings(bool on) override;
    void EnableStart(bool on) override;
    void EnableStop(bool on) override;
    void MakeExitDefault() override;
    void FocusApply() override;
    void ShowFileLabel(const std::string& text, bool exists) override;
    void ShowRecords(const std::string& text) override;
    void ShowElapsed(const std::string& text) override;
    void ShowRate(int channel, const std::string& text) override;
    void ShowWarningIcon(bool on) override;
    void StopTimer() override;
    void CloseDialog() override;
    void PumpMessages() override;

    std::unique_ptr<TTTRRunSession> m_session;
    int m_warnOverwrite = 1;
    int m_appendNumbers = 0;
    bool m_fileExists = false;
    HICON m_warningIcon = nullptr;
};
