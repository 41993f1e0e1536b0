#pragma once
// The printed page of the main view, without the device context: the print options,
// the page count, which display trace goes into which detail slot, and the page
// geometry, all worked out from the printer's metrics. Print and print preview take
// the same metrics from the printer, so both draw the same page.

#include <vector>

class CHistogram;

// The six print options of the main view (Page Setup edits them).
struct PrintOptions {
    int printDate = 1;
    int printFileName = 1;
    int printFileDate = 1;
    int printComment = 1;
    int printLegend = 0;
    int printCurveDetails = 0;
};

constexpr int kTracesPerDetailPage = 4;

// 1 without curve details or without any trace that shows data; otherwise page 1 plus
// one page per four such traces.
int PrintPageCount(const PrintOptions& options, int visibleCurves);
int PrintPageCount(const PrintOptions& options, const CHistogram& model);

struct DetailSlot {
    int trace;  // display trace 0..15
    int block;  // its memory block
    int slot;   // 0..3 on the page
};

// The traces whose curve details go on the given page (2 and up), in trace order.
std::vector<DetailSlot> DetailSlotsOnPage(const CHistogram& model, int page);

// What the printer reports of its page (GetDeviceCaps: HORZRES, VERTRES, HORZSIZE,
// VERTSIZE, LOGPIXELSX, LOGPIXELSY).
struct PrinterMetrics {
    int horzResPixels = 0;
    int vertResPixels = 0;
    int horzSizeMm = 0;
    int vertSizeMm = 0;
    int dpiX = 0;
    int dpiY = 0;
};

struct PrintRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    bool operator==(const PrintRect& o) const {
        return left == o.left && top == o.top && right == o.right && bottom == o.bottom;
    }
};

struct PageGeometry {
    bool portrait = true;
    int unitX = 0;  // device pixels per grid column
    int unitY = 0;  // device pixels per grid row
    int lineHeight = 0;
    PrintRect headerLeft;
    PrintRect headerRight;
    PrintRect logo;
    PrintRect comment;
    PrintRect plotFrame;
    PrintRect plotArea;  // plot frame less 14 grid units on every side
    PrintRect detailSlots[kTracesPerDetailPage];
    int fontTenthsOfPoint = 0;  // "Arial" point font
    int fontHeightPixels = 0;   // the same as the character height on the printer
};

// Portrait when the page is narrower than high (in mm). The grid is 200 x 290 units
// (portrait) or 290 x 200 (landscape) of the printable area.
PageGeometry ComputePageGeometry(const PrinterMetrics& printer);

// The logo's square: side min(width, height) of the logo rectangle, at its top left.
PrintRect LogoSquare(const PrintRect& logo);
