#pragma once
// CCorrPlotWnd: the correlator dialog's plot of G(A,A), G(B,B) and G(A,B) over a
// logarithmic lag axis, with the G(0) and brightness read-outs. It is drawn off screen
// and copied in one step, so the updates every second do not flicker.

#include <string>

#include "corr_display.h"
#include "corr_plot_math.h"
#include "framework.h"

class CCorrPlotWnd : public CWnd {
  public:
    // Creates the plot exactly over the dialog's placeholder control.
    BOOL CreateOver(CWnd& dialog, int placeholderId, UINT id);

    ts770::CorrDisplay m_data;
    int m_lagMinExp = -7;
    int m_lagMaxExp = -1;
    float m_gMin = -1.0f;
    float m_gMax = 5.0f;
    int m_idleText = 1;
    int m_grid = 0;
    int m_showMask = 7;  // G(A,A) 1, G(B,B) 2, G(A,B) 4

    // Repaints the plot; the window's text then holds the read-outs as drawn, one line
    // per shown curve, for screen readers and the program's tests.
    void Redraw();

  protected:
    bool OnMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    void OnDraw(CDC& dc) override;

  private:
    void DrawLagAxis(CDC& dc, const ts770::PlotRect& r);
    void DrawGAxis(CDC& dc, const ts770::PlotRect& r);
    void DrawCurves(CDC& dc, const ts770::PlotRect& r);
    void DrawReadouts(CDC& dc, const ts770::PlotRect& r);
    void DrawIdleText(CDC& dc, const ts770::PlotRect& r);
    std::string ReadoutText() const;
};
