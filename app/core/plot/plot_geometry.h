#pragma once
// Geometry of the histogram plot shared by its axes and curves: frame position and
// size, time scale, count scale (linear or logarithmic). Every divisor is kept
// non-zero, so equal or inverted limits still give a defined picture.

#include <cstdint>

#include "histogram.h"
#include "plot_canvas.h"

namespace plot {

constexpr uint32_t kBlack = 0x000000;
constexpr uint32_t kGrey = 0xB4B4B4;
constexpr uint32_t kLightGrey = 0xE6E6E6;
constexpr uint32_t kWhite = 0xFFFFFF;

struct Geometry {
    int x0, y0;  // frame's top-left relative to the outer rectangle
    int w, h;    // inner width and height of the frame
    int bottomMargin;
    int tick;
    uint32_t timeMin, timeMax;  // ns
    float pixelsPerNs;
    bool logarithmic;
    uint32_t countMin, countMax;
    int divisions;  // linear
    float pixelsPerCount;
    int lowestExponent;  // logarithmic
    int decades;
    float pixelsPerDecade;
};

Geometry MakeGeometry(const CHistogram& model, const CanvasRect& outer, const CanvasRect& plot);

// Height of a count in curve coordinates: H at the bottom edge, 0 at the top; counts
// outside the range are clamped to the edges.
int CountToY(const Geometry& g, uint32_t count);

// The pens of one drawing; a pen that could not be created is 0 and never selected.
struct Pens {
    int black, grey, lightGrey;
};
void Use(PlotCanvas& dc, int pen);

// Frame, time and count axes with labels and grid, the vertical caption on paper.
// Coordinates relative to the outer rectangle (the caller set the origin).
void DrawAxes(PlotCanvas& dc, const Geometry& g, const Pens& pens, bool grid, bool printing);

}  // namespace plot
