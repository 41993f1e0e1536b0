/*
 * Works out where a big read-out window opens and how large its font is. PlaceBigMeter first asks
 * TopRightMonitor for the monitor under the right edge of the virtual screen, then asks
 * BigMeterSlot for the slot of the read-out's index in that monitor's work area. LongestLineLength
 * gives the character count n that BigMeterFont sizes the font for. SpringBackHeight is checked
 * separately, with the window's current client height.
 */
#include "big_meter_layout.h"

#include <algorithm>

namespace {

// The overlap area of two rectangles in pixels. The product is taken in long long so that two
// large widths cannot overflow int. Rectangles that only touch, or do not meet, give 0.
long long IntersectionArea(const MeterRect& a, const MeterRect& b) {
    const long long w = std::min(a.right, b.right) - std::max(a.left, b.left);
    const long long h = std::min(a.bottom, b.bottom) - std::max(a.top, b.top);
    return w > 0 && h > 0 ? w * h : 0;
}

}  // namespace

int TopRightMonitor(const MeterRect& virtualScreen, const std::vector<MonitorArea>& monitors,
                    int windowWidth) {
    const MeterRect strip{virtualScreen.right - windowWidth, virtualScreen.top, virtualScreen.right,
                          virtualScreen.bottom};
    int best = -1;
    long long bestArea = 0;
    for (int i = 0; i < static_cast<int>(monitors.size()); ++i) {
        const long long area = IntersectionArea(strip, monitors[i].monitor);
        // The strict comparison keeps the earlier monitor on a tie. A monitor with no overlap
        // (area 0) is never chosen, so best stays -1 when none meets the strip.
        if (area > bestArea) {
            bestArea = area;
            best = i;
        }
    }
    return best;
}

MeterPoint BigMeterSlot(const MeterRect& workArea, int w, int h, int index) {
    // There is at least one row, even when the work area is lower than a window or h is not
    // positive. Example: a work area 1025 high with h 200 gives 1000 / 200 = 5 rows; index 7 then
    // falls in column 1, row 2, at x = right - 2w and y = top + 25 + 400.
    const int rows = h > 0 ? std::max(1, (workArea.Height() - 25) / h) : 1;
    const int column = index / rows;
    const int row = index % rows;
    const int right = workArea.right - column * w;
    return {right - w, workArea.top + 25 + row * h};
}

bool PlaceBigMeter(const MeterRect& virtualScreen, const std::vector<MonitorArea>& monitors, int w,
                   int h, int index, MeterPoint* topLeft) {
    if (virtualScreen.Width() <= 0) return false;
    const int monitor = TopRightMonitor(virtualScreen, monitors, w);
    if (monitor < 0) return false;
    *topLeft = BigMeterSlot(monitors[static_cast<size_t>(monitor)].workArea, w, h, index);
    return true;
}

int LongestLineLength(const std::string& text) {
    const size_t brk = text.find('\n');
    if (brk == std::string::npos) return static_cast<int>(text.size());
    size_t first = brk;
    // Only the first break counts. A '\r' before it is dropped from the first line, and the second
    // line is everything after the '\n'. Example: "12.5\r\nns" gives 4 and 2, so the result is 4.
    if (first > 0 && text[first - 1] == '\r') --first;
    return static_cast<int>(std::max(first, text.size() - brk - 1));
}

MeterFont BigMeterFont(int clientWidth, int clientHeight, int n) {
    MeterFont f{};
    f.marginX = clientWidth / 36;
    f.marginY = clientHeight / 160;
    f.height = std::max(1, clientHeight / 2 - 2 * f.marginY);
    // Example: n 5 gives 6 columns and n 8 gives 10, because one more spare column is added above
    // 6 characters.
    const int columns = n > 6 ? n + 2 : n + 1;
    f.width = std::max(1, (clientWidth - 5 * f.marginX) / std::max(1, columns));
    // Integer ratios keep the font between 2:1 and 5:1. Example: height 100 and width 10 give 10,
    // so the height becomes 50. Height 15 and width 10 give 1, so the width becomes 7.
    if (f.height / f.width > 5) f.height = 5 * f.width;
    if (f.height / f.width < 2) f.width = std::max(1, f.height / 2);
    return f;
}

int SpringBackHeight(const MeterRect& window, int clientTopOnScreen, int clientHeight) {
    // Example: with the client top at 300, the window top at 270 and the client height at 40, the
    // result is 300 + 50 - 270 = 80.
    if (clientHeight > kBigMeterMinClientHeight) return -1;
    return clientTopOnScreen + kBigMeterMinClientHeight - window.top;
}
