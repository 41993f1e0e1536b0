#pragma once
// CTTTRRun: "Tessarin 770 TTTR Mode", the modal dialog that records a time-tagged data
// file. Its logic is TTTRRunSession's (portable); this class is the window around it.
// The view sets the model, the start values and the folder before DoModal. It reopens
// where it was closed (profile section "TTTRMode").

#include <memory>
#include <string>

#include "framework.h"
#include "pers_pos_dialog.h"
#include "tttr_run_session.h"

class CHistogram;

class CTTTRRun : public CPersPosDialog, private TTTRRunUi, protected TTTRRunHooks {
  public:
    explicit CTTTRRun(CWnd* parent);
    // The filtered and correlating variants: their own template.
    CTTTRRun(const char* section, UINT templateId, CWnd* parent);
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

    // TTTRRunHooks: the variants override these; the plain dialog's run prepares as the
    // session does.
    int PrepareRun() override;
    // A brush for a control of the variant, or null for the dialog's own colours.
    virtual HBRUSH CtlColorHook(HDC /*dc*/, HWND /*control*/) { return nullptr; }

    TTTRRunSession& Session() { return *m_session; }
    // T2/T3 radio: the instrument set up again in the new mode.
    void OnModeRadio(int mode);
    bool Running() const;
    // Shows an error box of the dialog.
    void ShowMessage(const std::string& text) override;

  private:
    void OnStart();
    void OnBrowse();
    void OnWarningIcon();
    void ShowValues();

    // TTTRRunUi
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
    void CancelDialog() override;
    void PumpMessages() override;

    std::unique_ptr<TTTRRunSession> m_session;
    int m_warnOverwrite = 1;
    int m_appendNumbers = 0;
    bool m_fileExists = false;
    HICON m_warningIcon = nullptr;
    HICON m_browseIcon = nullptr;
};
