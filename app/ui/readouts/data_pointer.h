#pragma once
// CDataPointer: the modeless "Data Cursor" (template 194). The user selects one of the
// 16 display traces; each point picked in the plot (by the main view) shows its time
// and count (x1, y1), the reference point (x2, y2) and their distances. The window
// deletes itself once it is gone.

#include <windows.h>

#include "cursor_readouts.h"
#include "dialog.h"

class ReadoutOwner;

class CDataPointer : public CDialog {
  public:
    explicit CDataPointer(ReadoutOwner& owner);

    BOOL Create();
    // The trace the read-outs use.
    int AppliedTrace() const { return m_appliedTrace; }
    // The picked bin of the applied trace.
    void UpdateReadouts(int bin);
    // "----" in x1, y1, dx, dy; in x2, y2 too unless the reference is held.
    void ClearReadouts();
    void SetHold() { m_hold = 1; }
    void ClearHold() { m_hold = 0; }
    int HoldFlag() const { return m_hold; }
    void SetSwatchColour(COLORREF colour);
    void RepaintSwatch();

    // Apply of the trace field (Enter, its edits and the spin).
    void OnOK() override;
    void OnCancel() override;
    BOOL PreTranslateMessage(MSG* msg) override;

    // The reference point of the program run.
    static CursorReference& Reference();

  protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    void PostNcDestroy() override;
    bool OnCommand(int id, int code, HWND control) override;
    bool OnNotify(const NMHDR& header, LRESULT* result) override;
    void OnPaint() override;
    void OnDraw(CDC& dc) override;

  private:
    RECT SwatchArea() const;
    void OnTraceEdited();
    void ShowTraceField();

    ReadoutOwner& m_owner;
    int m_appliedTrace = 0;
    COLORREF m_swatchColour = 0;
    int m_traceField = 0;
    int m_hold = 0;
    int m_ready = 0;
    bool m_settingField = false;
};
