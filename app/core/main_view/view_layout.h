#pragma once
// Where the main view's controls go when its window is resized. The plot frame grows
// with the window; the comment line and the read-out strip keep their template size
// and move by half the width gained, so they stay centred under the plot. Below the
// template size nothing shrinks: the controls keep their template positions.

#include <array>

struct ViewRect {
    int left;
    int top;
    int right;
    int bottom;
    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    ViewRect Offset(int dx, int dy) const { return {left + dx, top + dy, right + dx, bottom + dy}; }
    ViewRect Inflate(int d) const { return {left - d, top - d, right + d, bottom + d}; }
};

inline bool operator==(const ViewRect& a, const ViewRect& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

constexpr int kViewReadouts = 7;

// The control rectangles (client coordinates) the form had when it was made.
struct ViewTemplateLayout {
    int formWidth;
    int formHeight;
    ViewRect plotControl;  // the sunken frame around the plot
    ViewRect comment;
    std::array<ViewRect, kViewReadouts> boxes;   // group boxes of the read-outs
    std::array<ViewRect, kViewReadouts> values;  // their value texts
};

// Everything the view draws into or hit-tests, for one window size.
struct ViewLayoutNow {
    ViewRect plotControl;
    ViewRect plotFrame;       // inside the sunken edge: the white drawing area
    ViewRect plotArea;        // the curves' frame inside it
    ViewRect timeAxisStrip;   // bottom 50 pixels of plotFrame
    ViewRect countAxisStrip;  // left 50 pixels of plotFrame
    ViewRect comment;
    std::array<ViewRect, kViewReadouts> boxes;
    std::array<ViewRect, kViewReadouts> values;
};

// The plot area inside a plot frame: room for the count labels on the left, the time
// labels below, the title above.
ViewRect PlotAreaOf(const ViewRect& plotFrame);

// The layout for a client area of width x height.
ViewLayoutNow LayoutForSize(const ViewTemplateLayout& initial, int width, int height);
