#pragma once
// CSoftSet: the modal "General Settings" dialog (template 139). The caller fills
// m_values before the run and reads them after OK (general_settings.h holds what
// the view then does with them).

#include "dialog.h"
#include "general_settings.h"

class CSoftSet : public CDialog {
  public:
    explicit CSoftSet(CWnd* parent = nullptr);

    GeneralSettingsValues m_values;

  protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    void OnOK() override;
    bool OnCommand(int id, int code, HWND control) override;
    bool OnNotify(const NMHDR& header, LRESULT* result) override;

  private:
    void TakeClockAndWarnings();
};

// The view's General Settings command with this dialog: host supplies the view's
// timers, panel and re-initialisation; the dialog runs owned by parent.
class CSoftSetHost : public GeneralSettingsHost {
  public:
    explicit CSoftSetHost(CWnd* parent) : m_parent(parent) {}
    bool RunDialog(GeneralSettingsValues& values) override;

  private:
    CWnd* m_parent;
};
