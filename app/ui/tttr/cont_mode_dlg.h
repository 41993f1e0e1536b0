#pragma once
// CContMode: "Tessarin 770 Continuous Mode Setup" (template 137). Time per block and
// number of banks with their spins and the read-outs computed from them, the
// histogram range of the time axis, the clock, and the data file ("Change"). OK opens
// the data file and its log file beside it. Nothing in the program opens this dialog;
// its values and texts are portable (cont_mode_values.h).

#include <cstdio>
#include <string>

#include "cont_mode_values.h"
#include "dialog.h"

class CContMode : public CDialog {
  public:
    explicit CContMode(CWnd* parent = nullptr);
    ~CContMode() override;

    // Filled by the caller before DoModal (the range and channels of the time axis, the
    // folder); taken back after OK.
    ContModeSetup m_setup;
    std::string m_extension;
    // The data file and its log, open after OK (closed with the dialog).
    FILE* m_dataFile = nullptr;
    FILE* m_logFile = nullptr;

  protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    void OnOK() override;
    bool OnCommand(int id, int code, HWND control) override;
    bool OnNotify(const NMHDR& header, LRESULT* result) override;

  private:
    void UpdateDisplay();
    void ShowFileName();
    void TakeEditedValue(int id);
    void OnChange();
};
