#pragma once
// The drawing surface of the histogram plot: the few device-context operations the
// plot uses. The program draws through a device context of the window system; tests
// record the calls.

#include <cstdint>
#include <string>

struct CanvasPoint {
    int x;
    int y;
};

struct CanvasSize {
    int cx;
    int cy;
};

struct CanvasRect {
    int left;
    int top;
    int right;
    int bottom;
};

inline bool operator==(const CanvasRect& a, const CanvasRect& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// Text alignments the plot uses (reference point of WriteText).
enum class TextAlign {
    CentreTop,      // centred horizontally, top of the text at y
    RightBaseline,  // right end at x, baseline at y
};

class PlotCanvas {
  public:
    virtual ~PlotCanvas() = default;

    // Solid pens: a handle (non-zero), or 0 when the pen could not be created.
    virtual int CreatePen(uint32_t colour, int width) = 0;  // colour 0x00BBGGRR
    // Selects a pen; returns the pen that was selected before.
    virtual int SelectPen(int pen) = 0;
    virtual void DeletePen(int pen) = 0;

    virtual void MoveTo(int x, int y) = 0;
    virtual void LineTo(int x, int y) = 0;
    virtual void Polyline(const CanvasPoint* points, int count) = 0;

    virtual void SetTransparentBackground() = 0;
    virtual void SetTextAlign(TextAlign align) = 0;
    // Texts are single-byte in the program's code page (µ is 0xB5).
    virtual void WriteText(int x, int y, const std::string& text) = 0;
    virtual CanvasSize TextExtent(const std::string& text) = 0;
    virtual void FillRect(const CanvasRect& rect, uint32_t colour) = 0;

    // The origin of drawing in device coordinates, and the clip box in logical ones.
    virtual CanvasPoint GetViewportOrigin() = 0;
    virtual void SetViewportOrigin(int x, int y) = 0;
    virtual CanvasRect ClipBox() = 0;
};
