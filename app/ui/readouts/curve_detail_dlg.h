#pragma once
// CCurveDetailDlg: the modal "Curve Details" (template 197) of one memory block:
// everything its curve record holds, and a clickable warnings icon when the record
// carries warnings the user asked to see.

#include <cstdint>
#include <string>

#include "dialog.h"
#include "model_records.h"

class InstrumentApi;

class CCurveDetailDlg : public CDialog {
  public:
    explicit CCurveDetailDlg(CWnd* owner = nullptr);
    ~CCurveDetailDlg() override;

    // Filled by the opener before DoModal.
    CurveRecord m_record{};
    int m_trace = 0;
    int m_block = 0;
    std::string m_creationTime;  // of the current data
    uint32_t m_warningsMask = 0;
    InstrumentApi* m_api = nullptr;  // for the warnings text; null: none

    // The warnings icon was clicked: the warning texts with Help.
    void OnWarnings();

  protected:
    BOOL OnInitDialog() override;
    bool OnCommand(int id, int code, HWND control) override;

  private:
    HICON m_warningsIcon = nullptr;
};
