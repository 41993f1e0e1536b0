// The plot drawn through a real Win32 device context into a bitmap: the frame and a
// flat curve are found by their pixel colours, the context is left as it was.
#include "gdi_canvas_win.h"

#include <gtest/gtest.h>
#include <windows.h>

#include "model_fixture.h"

namespace {

// A memory context holding a 460 × 380, 32-bit DIB section; the negative height makes rows
// top-down, so y 0 is the top row as in the plot's own coordinates.
class GdiPlot : public ModelFixture {
  protected:
    void SetUp() override {
        ModelFixture::SetUp();
        dc = CreateCompatibleDC(nullptr);
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof info.bmiHeader;
        info.bmiHeader.biWidth = 460;
        info.bmiHeader.biHeight = -380;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        void* bits = nullptr;
        bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        ASSERT_NE(nullptr, bitmap);
        // The previous bitmap is kept so TearDown can select it back before deleting the DIB,
        // which must not stay selected when deleted.
        oldBitmap = SelectObject(dc, bitmap);
        const RECT all{0, 0, 460, 380};
        // The white background lets the checks tell drawn pixels from untouched ones.
        FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    }
    void TearDown() override {
        SelectObject(dc, oldBitmap);
        DeleteObject(bitmap);
        DeleteDC(dc);
        ModelFixture::TearDown();
    }
    HDC dc = nullptr;
    HBITMAP bitmap = nullptr;
    HGDIOBJ oldBitmap = nullptr;
};

TEST_F(GdiPlot, FrameAndCurveAppearInTheirColours) {
    for (TraceMapEntry& e : model->m_display.traceMap) e.shown = 0;
    // A COLORREF is 0x00BBGGRR, so trace 1's 0x0000E6 shows up as RGB(230, 0, 0).
    model->m_display.traceMap[1] = TraceMapEntry{0, 1};  // colour 0x0000E6
    model->m_curves[0].resolution = 1000.0;
    model->m_curves[0].numberOfBins = kHistogramBins;
    uint32_t* counts = model->AllocateCountBuffer(0);
    for (int i = 0; i < kHistogramBins; ++i) counts[i] = 500;
    model->m_display.timeAxisFrom = 0;
    model->m_display.timeAxisTo = 100;
    model->m_display.countAxisFrom = 0;
    model->m_display.countAxisTo = 1000;
    model->m_display.countAxisLog = 0;
    model->m_display.drawMode = 1;
    model->m_profile.grid = 0;
    model->m_display.plotRefresh = 1;
    HGDIOBJ penBefore = GetCurrentObject(dc, OBJ_PEN);
    {
        // The scope ends the GdiCanvas before any pixel or pen is read back.
        GdiCanvas canvas(dc);
        model->DrawPlot(canvas, CanvasRect{0, 0, 460, 380}, CanvasRect{49, 29, 450, 330}, 1, 0, 0);
    }
    EXPECT_EQ(RGB(0, 0, 0), GetPixel(dc, 50, 200));     // left edge of the frame
    EXPECT_EQ(RGB(0, 0, 0), GetPixel(dc, 300, 330));    // bottom edge
    // Count 500 of 1000 is half of H = 300, that is 150 pixels below the frame top at 30: y 180.
    EXPECT_EQ(RGB(230, 0, 0), GetPixel(dc, 250, 180));  // count 500 of 1000: half height
    EXPECT_EQ(RGB(255, 255, 255), GetPixel(dc, 250, 100));
    // The plot must leave the context with its original pen and a zero viewport origin.
    EXPECT_EQ(penBefore, GetCurrentObject(dc, OBJ_PEN));
    POINT origin{1, 1};
    GetViewportOrgEx(dc, &origin);
    EXPECT_EQ(0, origin.x);
    EXPECT_EQ(0, origin.y);
}

}  // namespace
