#pragma once
// CAxisPan: the modeless "Tessarin 770 Axis Panel" (template 212) with the visible
// ranges of the plot. Every spin click, Lin/Log, Enter and "Apply" write the values
// into the model at once; the panel stays open and reopens where it was closed. It
// deletes itself once its window is gone.

#include "axis_steps.h"
#include "pers_pos_dialog.h"

class ReadoutOwner;

class CAxisPan : public CPersPosDialog {
  public:
    CAxisPan(ReadoutOwner& owner, CWnd* ownerWindow);

    BOOL Create();
    // Apply: Enter, "Apply", Lin/Log and every spin step.
    void OnOK() override;
    // The close box and Escape: the position is kept, the view forgets the panel.
    void OnCancel() override;

    AxisValues m_values;

  protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    void PostNcDestroy() override;
    bool OnCommand(int id, int code, HWND control) override;
    bool OnNotify(const NMHDR& header, LRESULT* result) override;

  private:
    void OnSpin(int id, int delta);

    ReadoutOwner& m_owner;
};
