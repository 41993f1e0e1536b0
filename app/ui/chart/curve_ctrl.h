#pragma once
// CCurveCtrl: a child window (class "MFCCurveCtrl") that plots named curves with axes,
// grid, title and labels, shows point values in a tooltip, follows the mouse with a
// crosshair and, in edit mode, lets the user insert, drag and delete points. Every user
// change is offered to the parent first as a WM_NOTIFY (NMCURVE) that it may refuse
// with a non-zero reply. The curves and the rules live in CurveCtrlCore.

#include <windows.h>

#include "curve_ctrl_core.h"
#include "wnd.h"

// The notification record: codes -101 .. -106 (CurveNotifyCode).
struct NMCURVE {
    NMHDR hdr;
    CCurve* curve;
    int index;
    float x;
    float y;
};

class CCurveCtrl : public CWnd, public CurveCtrlCore {
  public:
    static constexpr const char* kClassName = "MFCCurveCtrl";

    CCurveCtrl();
    ~CCurveCtrl() override;

    // Registers the window class once per process; true when it is registered.
    static bool RegisterWindowClass();
    BOOL Create(const RECT& rect, CWnd* parent, UINT id,
                DWORD style = WS_CHILD | WS_VISIBLE | WS_TABSTOP);
    HWND GetToolTip() const { return m_toolTip; }

  protected:
    bool OnMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    void OnPaint() override;
    // Printing: drawn directly onto the printer's device context.
    void OnDraw(CDC& dc) override;

    void RequestRepaint() override;
    long NotifyParent(int code, CCurve* curve, int index, float x, float y) override;
    void OnDragStarted() override;
    void OnDragEnded() override;

  private:
    void Paint(CDC& dc, const RECT& client);
    void DrawAxes(CDC& dc, const RECT& client);
    void DrawCurves(CDC& dc);
    void DrawCrossHair(CDC& dc);
    void OnMouseMove(UINT flags, POINT p);
    void ReleaseDrag();
    void CreateToolTip();
    void SetToolTipText(const std::string& text);
    void RelayToToolTip(UINT msg, WPARAM wParam, LPARAM lParam);

    HWND m_toolTip = nullptr;
    bool m_sizeCursor = false;
    bool m_trackingLeave = false;
    bool m_releasing = false;
};
