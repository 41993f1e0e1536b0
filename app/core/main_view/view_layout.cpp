/*
 * Computes the main view's control rectangles for a client size from the template rectangles,
 * growing only the plot and shifting the other controls.
 */
#include "view_layout.h"

#include <algorithm>

namespace {
constexpr int kFrameInset = 2;  // the sunken edge of the plot frame control
constexpr int kAxisStrip = 50;
}  // namespace

ViewRect PlotAreaOf(const ViewRect& plotFrame) {
    // The margins are 50 left, 30 top, 30 right and 50 bottom.
    return {plotFrame.left + 50, plotFrame.top + 30, plotFrame.right - 30, plotFrame.bottom - 50};
}

ViewLayoutNow LayoutForSize(const ViewTemplateLayout& initial, int width, int height) {
    // A window smaller than the template gives a growth of 0, never a negative one.
    const int dx = std::max(0, width - initial.formWidth);
    const int dy = std::max(0, height - initial.formHeight);
    ViewLayoutNow now{};
    // The plot frame is the control without its 2-pixel sunken edge; the control is rebuilt around
    // the grown frame.
    const ViewRect frame0 = initial.plotControl.Inflate(-kFrameInset);
    now.plotFrame = {frame0.left, frame0.top, frame0.left + frame0.Width() + dx,
                     frame0.top + frame0.Height() + dy};
    now.plotControl = now.plotFrame.Inflate(kFrameInset);
    now.plotArea = PlotAreaOf(now.plotFrame);
    now.countAxisStrip = {now.plotFrame.left, now.plotFrame.top, now.plotFrame.left + kAxisStrip,
                          now.plotFrame.bottom};
    now.timeAxisStrip = {now.plotFrame.left, now.plotFrame.bottom - kAxisStrip, now.plotFrame.right,
                         now.plotFrame.bottom};
    now.comment = initial.comment.Offset(dx / 2, 0);
    for (int i = 0; i < kViewReadouts; ++i) {
        // For example, a template 800 wide shown at 1000 moves the read-outs 100 right, and down
        // by the full height gained.
        now.boxes[i] = initial.boxes[i].Offset(dx / 2, dy);
        now.values[i] = initial.values[i].Offset(dx / 2, dy);
    }
    return now;
}
