#pragma once
// CCtrlPan: the modeless "Acquisition" control panel (template 132). Every change
// is applied at once: a spin click, a selection, a check box, Enter and "Apply" all
// apply the whole panel, which stays open. The values live in m_values
// (panel_values.h); applying compares them with the model (panel_apply.h). The panel
// deletes itself once its window is gone.

#include <windows.h>

#include "control_panel_owner.h"
#include "panel_values.h"
#include "pers_pos_dialog.h"
#include "trace_status.h"

class CHistogram;

// It reopens where it was closed (profile section "ControlPanel").
class CCtrlPan : public CPersPosDialog {
  public:
    explicit CCtrlPan(ControlPanelOwner& owner, CWnd* ownerWindow = nullptr);
    ~CCtrlPan() override;

    // Creates the window (template 132) owned by the main window.
    BOOL Create();
    // Setting controls by run state: rows the instrument has, with their spins;
    // divider, resolution, block, offset, time, stop count, "Restart", "Stop at".
    void EnableControls(bool enable);
    // Shown resolution from the binning code, and the block labels' colours.
    void UpdateTraceStatus();
    double ResolutionForBinning(int code) const;
    // Edge (0) or CFD (1) for row 0 (sync), 1 or 2; applies that row when it changed.
    void SetTriggerMode(int row, int mode);
    // The block a SEQ step measures, into the value and its edit box.
    void ShowBlock(int block);
    void EnableModeCombo(bool enable);
    // The values into the controls, each row in its trigger mode (after the view
    // refilled them from the model).
    void ShowValues();

    // Applies the panel (OK, Enter, "Apply", every spin, check box and selection).
    void OnOK() override;
    // Escape, the close box, the main frame at exit: the view forgets the panel and
    // the window goes.
    void OnCancel() override;

    ControlPanelValues m_values;

  protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    void PostNcDestroy() override;
    bool OnCommand(int id, int code, HWND control) override;
    bool OnNotify(const NMHDR& header, LRESULT* result) override;
    HBRUSH OnCtlColor(HDC dc, HWND control, UINT type) override;

  private:
    void ExchangeRow(CDataExchange* dx, int row);
    void ShowRowMode(int row);
    void OnSpin(int id, int delta);
    bool StepRowSpin(int id, int delta, bool* beep);
    bool RowUsable(int row) const;

    ControlPanelOwner& m_owner;
    TraceStatus m_traceStatus;
    HBRUSH m_whiteBrush;
    HBRUSH m_blockBrush = nullptr;
    COLORREF m_blockBrushColour = 0;
    bool m_enabled = true;
};
