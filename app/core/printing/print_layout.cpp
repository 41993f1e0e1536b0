/*
 * Works out the printed page from the printer's metrics and the model: the page count, which
 * traces' details fill each detail page, and where each block sits. Positions are kept as grid
 * rectangles for portrait and landscape. ComputePageGeometry scales them to device pixels with
 * integer units per grid column and row.
 */
#include "print_layout.h"

#include <algorithm>

#include "histogram.h"

int PrintPageCount(const PrintOptions& options, int visibleCurves) {
    // Five visible curves give 2 + 4 / 4 = 3 pages: the plot page, one page of four traces and one
    // page with a single trace.
    if (options.printCurveDetails == 0 || visibleCurves <= 0) return 1;
    return 2 + (visibleCurves - 1) / kTracesPerDetailPage;
}

int PrintPageCount(const PrintOptions& options, const CHistogram& model) {
    return PrintPageCount(options, model.CountVisibleCurves());
}

std::vector<DetailSlot> DetailSlotsOnPage(const CHistogram& model, int page) {
    std::vector<DetailSlot> slots;
    int k = 0;
    for (int trace = 0; trace < kDisplayTraces; ++trace) {
        const int block = model.m_display.traceMap[trace].block;
        // Traces without a block in range or with invalid data are skipped and not counted in k,
        // so the slots stay contiguous. The k-th shown trace goes to page k / 4 + 2, slot k % 4; k
        // = 5 lands on page 3, slot 1.
        if (block < 0 || block >= kCurveBlocks || model.m_blockValid[block] == 0) continue;
        if (k / kTracesPerDetailPage + 2 == page)
            slots.push_back({trace, block, k % kTracesPerDetailPage});
        ++k;
    }
    return slots;
}

namespace {

struct GridRect {
    int left, top, right, bottom;
};

// Every edge is scaled by the integer pixels per unit, so rounding happens once in the unit and
// never separately per edge.
PrintRect ToDevice(const GridRect& r, int x, int y) {
    return {r.left * x, r.top * y, r.right * x, r.bottom * y};
}

struct Layout {
    GridRect headerLeft, headerRight, logo, comment, plotFrame, slots[kTracesPerDetailPage];
};

constexpr Layout kPortrait = {
    {15, 15, 130, 45},
    {130, 15, 172, 45},
    {175, 15, 193, 29},
    {15, 40, 185, 80},
    {20, 80, 200, 220},
    {{15, 38, 480, 160}, {105, 38, 480, 160}, {15, 160, 480, 285}, {105, 160, 480, 285}}};
constexpr Layout kLandscape = {
    {15, 10, 72, 40},
    {210, 10, 263, 40},
    {266, 10, 280, 24},
    {80, 10, 210, 40},
    {15, 25, 290, 190},
    {{15, 40, 280, 200}, {83, 40, 280, 200}, {151, 40, 280, 200}, {219, 40, 280, 200}}};

}  // namespace

PageGeometry ComputePageGeometry(const PrinterMetrics& printer) {
    PageGeometry g;
    g.portrait = printer.horzSizeMm < printer.vertSizeMm;
    // Integer division: a 4800-pixel-wide portrait page gives 24 pixels per column, and leftover
    // pixels stay unused at the right and bottom.
    g.unitX = printer.horzResPixels / (g.portrait ? 200 : 290);
    g.unitY = printer.vertResPixels / (g.portrait ? 290 : 200);
    g.lineHeight = static_cast<int>(4.3 * g.unitY);
    const Layout& layout = g.portrait ? kPortrait : kLandscape;
    g.headerLeft = ToDevice(layout.headerLeft, g.unitX, g.unitY);
    g.headerRight = ToDevice(layout.headerRight, g.unitX, g.unitY);
    g.logo = ToDevice(layout.logo, g.unitX, g.unitY);
    g.comment = ToDevice(layout.comment, g.unitX, g.unitY);
    g.plotFrame = ToDevice(layout.plotFrame, g.unitX, g.unitY);
    g.plotArea = {g.plotFrame.left + 14 * g.unitX, g.plotFrame.top + 14 * g.unitY,
                  g.plotFrame.right - 14 * g.unitX, g.plotFrame.bottom - 14 * g.unitY};
    for (int i = 0; i < kTracesPerDetailPage; ++i)
        g.detailSlots[i] = ToDevice(layout.slots[i], g.unitX, g.unitY);
    const double h = printer.vertSizeMm / (g.portrait ? 290.0 : 200.0);
    // h is millimetres per grid row, so the font is 3.5 rows high in tenths of a point. A page 290
    // mm high gives 35 x 72 / 25.4 = 99.2, which truncates to 99.
    g.fontTenthsOfPoint = static_cast<int>(h * 35.0 * 72.0 / 25.4);
    // A point font of n tenths is n / 720 inch high.
    g.fontHeightPixels = (g.fontTenthsOfPoint * printer.dpiY + 360) / 720;
    return g;
}

PrintRect LogoSquare(const PrintRect& logo) {
    // The shorter side bounds the square, so a logo rectangle that is taller than wide gives a
    // square as wide as the rectangle, at its top left.
    const int side = std::min(logo.right - logo.left, logo.bottom - logo.top);
    return {logo.left, logo.top, logo.left + side, logo.top + side};
}
