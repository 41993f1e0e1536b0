// The main view's printed page: page count, one page drawn with the printer's own
// metrics (header, logo, comment, plot, curve details), and Page Setup.
#include <ctime>
#include <vector>

#include "collection_details.h"
#include "gdi_canvas_win.h"
#include "histogram.h"
#include "print_texts.h"
#include "resource.h"
#include "view_parts.h"
#include "view_printing.h"
#include "version_info.h"

namespace {

RECT ToRect(const PrintRect& r) {
    return RECT{r.left, r.top, r.right, r.bottom};
}

// The printer's pixel resolution, printable size in millimetres and dots per inch;
// ComputePageGeometry derives every rectangle of the page from these, so the layout follows
// whatever printer or reference context the page is drawn on.
PrinterMetrics MetricsOf(const CDC& dc) {
    PrinterMetrics m;
    m.horzResPixels = dc.GetDeviceCaps(HORZRES);
    m.vertResPixels = dc.GetDeviceCaps(VERTRES);
    m.horzSizeMm = dc.GetDeviceCaps(HORZSIZE);
    m.vertSizeMm = dc.GetDeviceCaps(VERTSIZE);
    m.dpiX = dc.GetDeviceCaps(LOGPIXELSX);
    m.dpiY = dc.GetDeviceCaps(LOGPIXELSY);
    return m;
}

// DT_NOPREFIX makes an ampersand in a comment or path print as itself instead of underlining the
// next letter.
void DrawTextIn(CDC& dc, const std::string& text, const PrintRect& where, UINT format) {
    RECT r = ToRect(where);
    dc.DrawText(text, &r, format | DT_NOPREFIX);
}

// The logo stretched into its square; nothing when the bitmap is missing.
void DrawLogo(CDC& dc, const PageGeometry& g) {
    CBitmap logo;
    CPalette palette;
    const SIZE size = ViewPrinting::LoadPrintLogo(IDB_PRINT_LOGO, logo, palette);
    // LoadPrintLogo reports 0, 0 when the resource cannot be loaded or is not a DIB section, so a
    // missing logo leaves its square blank and the rest of the page still prints.
    if (size.cx <= 0 || size.cy <= 0) return;
    CDC memory;
    if (!memory.CreateCompatibleDC(dc)) return;
    HGDIOBJ oldBitmap = memory.SelectObject(&logo);
    HPALETTE oldPalette = nullptr;
    // The palette is selected only when the printer reports raster capabilities and LoadPrintLogo
    // built one; a bitmap whose colour table was empty draws without it.
    if (dc.GetDeviceCaps(RASTERCAPS) != 0 && palette.m_hObject != nullptr) {
        oldPalette = memory.SelectPalette(&palette, FALSE);
        memory.RealizePalette();
    }
    ::SetStretchBltMode(dc, HALFTONE);
    ::SetBrushOrgEx(dc, 0, 0, nullptr);
    const PrintRect square = LogoSquare(g.logo);
    ::StretchBlt(dc, square.left, square.top, square.right - square.left,
                 square.bottom - square.top, memory, 0, 0, size.cx, size.cy, SRCCOPY);
    // The memory context gets its original palette and bitmap back before it and they are
    // destroyed at the end of the function, as GDI expects of selected objects.
    if (oldPalette != nullptr) memory.SelectPalette(oldPalette, FALSE);
    memory.SelectObject(oldBitmap);
}

}  // namespace

int ViewPrinting::GetPrintPageCount() const {
    CHistogram* model = m_view.Model();
    // Without a model the job is a single page.
    return model ? PrintPageCount(m_print, *model) : 1;
}

void ViewPrinting::Print(CDC& dc, CPrintInfo& info) {
    CHistogram* model = m_view.Model();
    if (model == nullptr) return;
    // The page count again: the options may have changed since the job began (the
    // preview's Page Setup).
    const int pages = GetPrintPageCount();
    info.SetMaxPage(static_cast<UINT>(pages));
    // With one page left the current page is forced to 1; for example, a job on page 2 whose
    // options now give 1 page draws the comment and plot page instead.
    if (pages == 1) info.m_nCurPage = 1;

    ::SetMapMode(dc, MM_ANISOTROPIC);  // default 1:1 extents: device units
    const PageGeometry g = ComputePageGeometry(MetricsOf(dc));
    CFont font;
    // The size is in tenths of a point, converted through the printer context; if creation fails
    // the handle stays null and the text uses the context's current font.
    font.CreatePointFont(g.fontTenthsOfPoint, "Arial", dc);
    HGDIOBJ oldFont = font.m_hObject ? dc.SelectObject(&font) : nullptr;

    DrawLogo(dc, g);
    ::SetTextAlign(dc, TA_LEFT | TA_TOP);
    ::SetBkMode(dc, TRANSPARENT);
    dc.SetTextColor(RGB(0, 0, 0));
    PrintHeader(dc, g);
    // Page 1 carries the comment and the plot; every later page only curve details, and stays
    // blank but for the header when they are switched off.
    if (info.m_nCurPage == 1) {
        if (m_print.printComment) {
            DrawTextIn(dc, model->m_header.comment, g.comment, DT_LEFT | DT_TOP | DT_WORDBREAK);
        }
        PrintPlot(dc, g);
    } else if (m_print.printCurveDetails) {
        PrintCurveDetails(dc, g, static_cast<int>(info.m_nCurPage));
    }
    if (oldFont != nullptr) dc.SelectObject(oldFont);
}

void ViewPrinting::PrintHeader(CDC& dc, const PageGeometry& g) {
    CHistogram* model = m_view.Model();
    // Version of the running executable module, not of a loaded library.
    CVersionInfo version(reinterpret_cast<HINSTANCE__*>(::GetModuleHandleA(nullptr)));
    std::string majorMinor;
    version.FormatMajorMinor(majorMinor);
    // The product lines may be wider than their column: they reach out to the left,
    // into the gap before the left lines, rather than lose their first letters.
    DrawTextIn(dc, PrintHeaderRight(majorMinor), g.headerRight, DT_RIGHT | DT_TOP | DT_NOCLIP);

    // The creation time field need not end in a terminator: strnlen bounds it by the field's size.
    const std::string left = PrintHeaderLeft(
        m_print, FormatPrintedTime(std::time(nullptr)), m_view.DocumentPath(),
        std::string(model->m_header.creationTime,
                    strnlen(model->m_header.creationTime, sizeof model->m_header.creationTime)));
    DrawTextIn(dc, left, g.headerLeft, DT_LEFT | DT_TOP);
}

void ViewPrinting::PrintPlot(CDC& dc, const PageGeometry& g) {
    CHistogram* model = m_view.Model();
    // The screen's rebuild flag stays as it was: the page is not the screen.
    const int screenRefresh = model->m_display.plotRefresh;
    {
        // The canvas lives only for the draw call, ending before the flag is put back.
        GdiCanvas canvas(dc);
        const CanvasRect frame{g.plotFrame.left, g.plotFrame.top, g.plotFrame.right,
                               g.plotFrame.bottom};
        const CanvasRect area{g.plotArea.left, g.plotArea.top, g.plotArea.right, g.plotArea.bottom};
        model->DrawPlot(canvas, frame, area, 2, 1, m_print.printLegend);
    }
    model->m_display.plotRefresh = screenRefresh;
}

void ViewPrinting::PrintCurveDetails(CDC& dc, const PageGeometry& g, int page) {
    CHistogram* model = m_view.Model();
    // Each slot found for this page picks its rectangle by slot index and its colour by trace.
    for (const DetailSlot& slot : DetailSlotsOnPage(*model, page)) {
        const PrintRect& where = g.detailSlots[slot.slot];
        PrintRect bar = where;
        // The coloured bar sits half a line lower than the title: with a line height of 40 pixels
        // it starts 20 pixels down. The colour goes back to black before the text.
        bar.top += g.lineHeight / 2;
        bar.bottom += g.lineHeight / 2;
        dc.SetTextColor(model->m_display.traceColors[slot.trace]);
        DrawTextIn(dc, kDetailBar, bar, DT_LEFT | DT_TOP);
        dc.SetTextColor(RGB(0, 0, 0));
        DrawTextIn(dc, DetailTitle(slot.trace, slot.block) + FormatCollectionDetails(slot.block),
                   where, DT_LEFT | DT_TOP);
    }
}

std::string ViewPrinting::FormatCollectionDetails(int block) const {
    CHistogram* model = m_view.Model();
    // Blocks outside the model's curve list give an empty text rather than an out-of-range read.
    if (model == nullptr || block < 0 || block >= static_cast<int>(model->m_curves.size())) {
        return {};
    }
    return ::FormatCollectionDetails(model->m_curves[static_cast<size_t>(block)]);
}

SIZE ViewPrinting::LoadPrintLogo(UINT id, CBitmap& bitmap, CPalette& palette) {
    if (!bitmap.LoadBitmap(id)) return SIZE{0, 0};
    DIBSECTION dib{};
    // A full DIBSECTION comes back only for a DIB section; anything less counts as failure, and
    // the bitmap is freed before returning 0, 0.
    if (::GetObjectA(bitmap, sizeof dib, &dib) != static_cast<int>(sizeof dib)) {
        bitmap.DeleteObject();
        return SIZE{0, 0};
    }
    const BITMAPINFOHEADER& header = dib.dsBmih;
    // Colour count: biClrUsed when set, else 2 to the bit depth for 8 bits or fewer (a 4-bit
    // bitmap gives 16), else 257, which sends deeper bitmaps to the halftone palette.
    const unsigned colours = header.biClrUsed != 0    ? header.biClrUsed
                             : header.biBitCount <= 8 ? 1u << header.biBitCount
                                                      : 257u;  // more than a palette holds
    if (colours <= 256) {
        std::vector<RGBQUAD> table(colours);
        CDC memory;
        memory.CreateCompatibleDC(nullptr);
        HGDIOBJ old = memory.SelectObject(&bitmap);
        // The colour table is read through a memory context holding the bitmap; only the entries
        // actually returned go into the logical palette, and none returned means no palette.
        const UINT got = ::GetDIBColorTable(memory, 0, colours, table.data());
        memory.SelectObject(old);
        if (got > 0) {
            std::vector<BYTE> storage(sizeof(LOGPALETTE) + got * sizeof(PALETTEENTRY));
            auto* logical = reinterpret_cast<LOGPALETTE*>(storage.data());
            logical->palVersion = 0x300;
            logical->palNumEntries = static_cast<WORD>(got);
            for (UINT i = 0; i < got; ++i) {
                logical->palPalEntry[i] = {table[i].rgbRed, table[i].rgbGreen, table[i].rgbBlue, 0};
            }
            palette.CreatePalette(logical);
        }
    } else {
        // Bitmaps with more than 256 colours get a halftone palette built against the screen's
        // context, released straight after.
        HDC screen = ::GetDC(nullptr);
        palette.CreateHalftonePalette(screen);
        ::ReleaseDC(nullptr, screen);
    }
    return SIZE{dib.dsBm.bmWidth, dib.dsBm.bmHeight};
}

void ViewPrinting::OnPageSetup() {
    CPageSetupDlg dialog(m_view.FrameWindow());
    dialog.m_pView = this;
    dialog.SetOptions(m_print);
    // The options change only when the dialog ends with OK; Cancel leaves the job's options as
    // they were.
    if (dialog.DoModal() == IDOK) m_print = dialog.GetOptions();
}

void ViewPrinting::EditDocumentComment() {
    m_view.EditComment();
}
