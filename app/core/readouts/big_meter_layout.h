#pragma once
// Geometry of a big read-out window: where it opens (a column of windows along the
// right edge of the top-right monitor, one slot per read-out), the font that fills it,
// and the height below which it springs back.

#include <string>
#include <vector>

struct MeterRect {
    int left;
    int top;
    int right;
    int bottom;
    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
};

struct MonitorArea {
    MeterRect monitor;
    MeterRect workArea;
};

struct MeterPoint {
    int x;
    int y;
};

// The monitor that holds most of a strip of the window's width at the right edge of
// the virtual screen over its full height (none: -1). Ties keep the earlier monitor.
int TopRightMonitor(const MeterRect& virtualScreen, const std::vector<MonitorArea>& monitors,
                    int windowWidth);
// Top-left corner of the read-out with index in the work area: rows of windows of
// height h under a 25-pixel gap, columns of width w from the right edge leftwards.
MeterPoint BigMeterSlot(const MeterRect& workArea, int w, int h, int index);
// Both steps; false when there is no virtual screen width or no such monitor (the
// window then stays where it is).
bool PlaceBigMeter(const MeterRect& virtualScreen, const std::vector<MonitorArea>& monitors, int w,
                   int h, int index, MeterPoint* topLeft);

// The longer of the two lines of a read-out text (the part before and after its line
// break; "\r\n" counts as one break).
int LongestLineLength(const std::string& text);

struct MeterFont {
    int height;
    int width;
    int marginX;  // a: client width / 36
    int marginY;  // b: client height / 160
};
// Font of a client area for a text whose longer line has n characters. Both sizes are
// at least 1, so a window shrunk to nothing still gets a font.
MeterFont BigMeterFont(int clientWidth, int clientHeight, int n);

constexpr int kBigMeterMinClientHeight = 50;
// The window's new height when its client area became too low (50 pixels or less):
// its bottom goes 50 pixels below the client area's top. -1: the size stays.
int SpringBackHeight(const MeterRect& window, int clientTopOnScreen, int clientHeight);
