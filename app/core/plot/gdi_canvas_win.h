#pragma once
// The plot canvas over a Win32 device context (screen bitmap or printer page).
// Pens created here are deleted by DeletePen or, at the latest, with the canvas.

#include <windows.h>

#include <vector>

#include "plot_canvas.h"

class GdiCanvas : public PlotCanvas {
  public:
    explicit GdiCanvas(HDC dc) : m_dc(dc) {}
    ~GdiCanvas() override;
    GdiCanvas(const GdiCanvas&) = delete;
    GdiCanvas& operator=(const GdiCanvas&) = delete;

    int CreatePen(uint32_t colour, int width) override;
    int SelectPen(int pen) override;
    void DeletePen(int pen) override;
    void MoveTo(int x, int y) override;
    void LineTo(int x, int y) override;
    void Polyline(const CanvasPoint* points, int count) override;
    void SetTransparentBackground() override;
    void SetTextAlign(TextAlign align) override;
    void WriteText(int x, int y, const std::string& text) override;
    CanvasSize TextExtent(const std::string& text) override;
    void FillRect(const CanvasRect& rect, uint32_t colour) override;
    CanvasPoint GetViewportOrigin() override;
    void SetViewportOrigin(int x, int y) override;
    CanvasRect ClipBox() override;

  private:
    struct PenSlot {
        HGDIOBJ pen;
        bool owned;
    };
    int Handle(HGDIOBJ pen);  // the slot of a pen, added when unknown

    HDC m_dc;
    std::vector<PenSlot> m_pens;  // handle = index + 1
};
