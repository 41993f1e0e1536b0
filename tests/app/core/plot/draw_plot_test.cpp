// The histogram plot on a recording canvas: axes, labels, units, curves, clamping,
// decimation, display buffers, paper output and degenerate axes.
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "model_fixture.h"
#include "plot_canvas.h"
#include "recording_canvas.h"

namespace {

using Texts = std::vector<std::string>;

// Outer area 460 x 380; the frame gives x0 = 50, y0 = 30, W = 400, H = 300, tick 6.
const CanvasRect kOuter{0, 0, 460, 380};
// The rectangle handed to DrawPlot as the plot area lies one pixel outside the frame on the left
// and top (49, 29 against 50, 30).
const CanvasRect kPlot{49, 29, 450, 330};
// Curve points are checked against 0..kW and 0..kH because polylines are recorded relative to the
// frame's top-left corner.
constexpr int kW = 400;
constexpr int kH = 300;

// Defaults for every test: all traces hidden, no grid, time 0 to 100 ns, linear counts 0 to 1000
// and draw mode 1, which the point-count test shows to be lines.
class DrawPlot : public ModelFixture {
  protected:
    void SetUp() override {
        ModelFixture::SetUp();
        for (TraceMapEntry& e : model->m_display.traceMap) e.shown = 0;
        model->m_profile.grid = 0;
        model->m_display.timeAxisFrom = 0;
        model->m_display.timeAxisTo = 100;
        model->m_display.countAxisFrom = 0;
        model->m_display.countAxisTo = 1000;
        model->m_display.countAxisLog = 0;
        model->m_display.drawMode = 1;
    }
    // Block 0 on trace 0 with the given bin width and counts.
    uint32_t* Curve(double resolutionPs, int bins = kHistogramBins) {
        // Always block 0 on trace 0; the returned buffer is filled by the caller before Draw.
        model->m_display.traceMap[0] = TraceMapEntry{0, 1};
        model->m_curves[0].resolution = resolutionPs;
        model->m_curves[0].numberOfBins = bins;
        return model->AllocateCountBuffer(0);
    }
    void Draw(int printing = 0, int legend = 0) {
        // A fresh canvas per draw keeps recordings from earlier draws out of the checks, and
        // plotRefresh 1 requests the full picture with axes and labels.
        canvas = RecordingCanvas{};
        model->m_display.plotRefresh = 1;
        model->DrawPlot(canvas, kOuter, kPlot, printing ? 2 : 1, printing, legend);
    }
    const std::vector<CanvasPoint>& CurvePoints() {
        // Only trace 0 is shown in these tests, so exactly one polyline is expected.
        EXPECT_EQ(1u, canvas.polylines.size());
        return canvas.polylines.at(0).points;
    }

    RecordingCanvas canvas;
};

// Time labels are centre-top aligned: 11 ticks plus the axis title. Traced for 0 to 999: unit ns,
// one decimal, tick 9 at 9/10 × 999 = 899.1; from 1000 the unit moves to µs with three decimals,
// fewer as the maximum grows by decades.
TEST_F(DrawPlot, TimeLabelsChooseUnitAndDecimalsByTheLargerLimit) {
    struct Case {
        uint32_t min, max;
        const char *first, *ninth, *last, *title;
    } cases[] = {
        {0, 999, "0.0", "899.1", "999.0", "time/ns"},
        {0, 1000, "0.000", "0.900", "1.000", "time/\xB5s"},
        {0, 10000, "0.00", "9.00", "10.00", "time/\xB5s"},
        {0, 100000, "0.0", "90.0", "100.0", "time/\xB5s"},
        {0, 1000000, "0.000", "0.900", "1.000", "time/ms"},
        {0, 10000000, "0.00", "9.00", "10.00", "time/ms"},
        {0, 500000000, "0.0", "450.0", "500.0", "time/ms"},  // above 429 ms: no overflow
        {2000000000, 2100000000, "2000.0", "2090.0", "2100.0", "time/ms"},
    };
    // The limits are int fields; 2,100,000,000 still fits below 2,147,483,647.
    for (const Case& c : cases) {
        model->m_display.timeAxisFrom = static_cast<int>(c.min);
        model->m_display.timeAxisTo = static_cast<int>(c.max);
        Draw();
        const Texts labels = canvas.TextsAligned(TextAlign::CentreTop);
        // Indices 0 to 10 are the tick labels and index 11 is the title.
        ASSERT_EQ(12u, labels.size());
        EXPECT_EQ(c.first, labels[0]) << c.max;
        EXPECT_EQ(c.ninth, labels[9]) << c.max;
        EXPECT_EQ(c.last, labels[10]) << c.max;
        EXPECT_EQ(c.title, labels[11]);
    }
}

TEST_F(DrawPlot, TicksAndGridLinesSitOnTheFrame) {
    model->m_profile.grid = 1;
    Draw();
    for (int i = 0; i <= 10; ++i) {
        // Ticks fall every W / 10 = 40 pixels from x0 = 50, each from the bottom edge y 330 up the
        // 6-pixel tick length to 324 in colour 0.
        const int x = 50 + i * 40;
        bool found = false;
        for (const auto& s : canvas.segments) {
            found =
                found || (s.x1 == x && s.y1 == 330 && s.x2 == x && s.y2 == 324 && s.colour == 0);
        }
        EXPECT_TRUE(found) << i;
    }
    EXPECT_EQ(9 + 4, canvas.SegmentsOfColour(0xB4B4B4));  // time 1..9, counts 1..4
    EXPECT_EQ(0, canvas.SegmentsOfColour(0xE6E6E6));
    // The frame, the first five segments.
    EXPECT_EQ(50, canvas.segments[0].x1);
    EXPECT_EQ(330, canvas.segments[0].y2);
    EXPECT_EQ(450, canvas.segments[1].x2);
}

// Count labels are right-baseline aligned. 0..3 uses 3 divisions and 0..100 uses 5 of 20; a
// maximum of 100000 switches to exponent text, while 99999 stays integral and truncates 99999 × 3
// / 5 = 59999.4 to 59999.
TEST_F(DrawPlot, LinearCountLabelsUseDivisionsAndSwitchToExponentsAt100000) {
    struct Case {
        uint32_t min, max;
        Texts labels;
    } cases[] = {
        {0, 3, {"0", "1", "2", "3"}},
        {0, 100, {"0", "20", "40", "60", "80", "100"}},
        {0, 100000, {"0", "2.00e4", "4.00e4", "6.00e4", "8.00e4", "1.00e5"}},
        {0, 99999, {"0", "20000", "40000", "59999", "79999", "99999"}},
        {5, 5, {"5", "5"}},  // equal limits: one division
    };
    for (const Case& c : cases) {
        model->m_display.countAxisFrom = c.min;
        model->m_display.countAxisTo = c.max;
        Draw();
        EXPECT_EQ(c.labels, canvas.TextsAligned(TextAlign::RightBaseline)) << c.max;
    }
}

// Decade labels run from the decade of the minimum, with 0 starting at 1e-1, up to the maximum's
// decade; an inverted 1000..10 gives one decade, 1e+3 to 1e+4. Each decade gets 8 minor ticks,
// each with a light grid line.
TEST_F(DrawPlot, LogarithmicCountAxisLabelsDecadesWithMinorTicks) {
    struct Case {
        uint32_t min, max;
        Texts labels;
    } cases[] = {
        {0, 1000, {"1e-1", "1e+0", "1e+1", "1e+2", "1e+3"}},
        {10, 100000, {"1e+1", "1e+2", "1e+3", "1e+4", "1e+5"}},
        {0, 0, {"1e-1", "1e+0"}},      // log maximum 0
        {1000, 10, {"1e+3", "1e+4"}},  // inverted
    };
    model->m_display.countAxisLog = 1;
    model->m_profile.grid = 1;
    for (const Case& c : cases) {
        model->m_display.countAxisFrom = c.min;
        model->m_display.countAxisTo = c.max;
        Draw();
        const Texts labels = canvas.TextsAligned(TextAlign::RightBaseline);
        EXPECT_EQ(c.labels, labels);
        int minor = 0;
        // Minor ticks are the 3-pixel segments from the left frame edge x 50 to 53.
        for (const auto& s : canvas.segments) minor += s.x1 == 50 && s.x2 == 53;
        EXPECT_EQ(8 * (static_cast<int>(labels.size()) - 1), minor);
        EXPECT_EQ(minor, canvas.SegmentsOfColour(0xE6E6E6));
    }
}

TEST_F(DrawPlot, CountsOutsideTheRangeAreClampedToTheEdges) {
    // 1 ns per bin over a 100 ns window on 400 pixels gives 4 pixels per bin.
    uint32_t* counts = Curve(1000.0);  // 1 ns per bin, 4 pixels per bin
    counts[0] = 50;
    counts[1] = 5000;
    counts[2] = 250;
    counts[3] = 0;
    model->m_display.countAxisFrom = 100;
    model->m_display.countAxisTo = 400;  // one pixel per count
    Draw();
    const DisplayCurveBuffer& b = model->DisplayBuffer(0);
    // y grows downward from the frame top: 50 below the minimum clamps to kH, 5000 above the
    // maximum to 0, and 250 lands at 300 - (250 - 100) = 150.
    EXPECT_EQ(kH, b.points[0].y);
    EXPECT_EQ(0, b.points[1].y);
    EXPECT_EQ(kH - 150, b.points[2].y);
    // Count 0 has no logarithm and is placed on the bottom edge.
    model->m_display.countAxisLog = 1;
    model->m_display.countAxisFrom = 0;
    Draw();
    EXPECT_EQ(kH, b.points[3].y);  // log of 0 lies on the bottom edge
    // The display buffer keeps the raw count, and its time is the bin centre in ns: bin 2 at 1 ns
    // per bin is 2.5.
    EXPECT_EQ(50u, static_cast<uint32_t>(b.counts[0]));
    EXPECT_FLOAT_EQ(2.5f, b.times[2]);
}

TEST_F(DrawPlot, LinesStairsAndColumnsGiveTheirPointCounts) {
    Curve(1000.0);  // bins of 4 pixels
    Draw();
    // Lines mode draws one point per bin centre: 100 bins cover 0..100 ns and the first lies at
    // half a 4-pixel bin, x 2.
    EXPECT_EQ(100u, CurvePoints().size());  // lines: one per bin up to the time maximum
    EXPECT_EQ(2, CurvePoints()[0].x);
    EXPECT_EQ(0, model->DisplayBuffer(0).first);
    EXPECT_EQ(100, model->DisplayBuffer(0).count);
    // Points are relative to the viewport origin, which the model moves to the frame's left edge x
    // 50; 0x640000 is trace 0's pen colour here.
    EXPECT_EQ(0x640000u, canvas.polylines[0].colour);
    EXPECT_EQ(50, canvas.polylines[0].origin.x);  // curves drawn inside the frame

    // Stairs give each bin a left and right edge point: 200 points from x 0 to x 400.
    model->m_display.drawMode = 0;  // stairs: two per bin, from x 0 to at most W
    Draw();
    const std::vector<CanvasPoint>& stairs = CurvePoints();
    ASSERT_EQ(200u, stairs.size());
    EXPECT_EQ(0, stairs.front().x);
    EXPECT_EQ(kW, stairs.back().x);

    // At 1 ps per bin, 65,536 bins span about 65.5 ns, roughly 262 columns; each column keeps its
    // minimum and maximum, so the count is even, above 400 and at most two per column.
    Curve(1.0);  // 65,536 bins of 0.004 pixel: minimum and maximum per column
    Draw();
    const std::vector<CanvasPoint>& columns = CurvePoints();
    EXPECT_EQ(0u, columns.size() % 2);
    EXPECT_GT(columns.size(), 400u);
    EXPECT_LE(columns.size(), 2u * kW);
    // The display buffer still spans every bin although fewer points are drawn.
    EXPECT_EQ(kHistogramBins, model->DisplayBuffer(0).count);
}

TEST_F(DrawPlot, HiddenOrEmptyTracesHaveNoFirstPoint) {
    Curve(1000.0);
    // Block 7 has no count buffer, so trace 1 gets first -1 and count 0; hidden trace 2 only has
    // first reset.
    model->m_display.traceMap[1] = TraceMapEntry{7, 1};  // shown, block without buffer
    model->m_display.traceMap[2] = TraceMapEntry{0, 0};  // hidden
    model->DisplayBuffer(2).count = 55;
    Draw();
    EXPECT_EQ(-1, model->DisplayBuffer(1).first);
    EXPECT_EQ(0, model->DisplayBuffer(1).count);
    EXPECT_EQ(-1, model->DisplayBuffer(2).first);
    EXPECT_EQ(55, model->DisplayBuffer(2).count);  // nothing else is cleared
    // The first bin lies at or after 70,000 ns in no case, since the bins end near 65.5 ns.
    model->m_display.timeAxisFrom = 70000;         // no bin at or after the minimum
    model->m_display.timeAxisTo = 80000;
    Draw();
    EXPECT_EQ(-1, model->DisplayBuffer(0).first);
}

// For each degenerate setting the picture must stay defined: curve points inside the frame,
// segments within ±2000, first no less than -1, first + count within the bin range, and every pen
// created also deleted.
TEST_F(DrawPlot, DegenerateAxesAndFileValuesGiveADefinedPicture) {
    struct Case {
        int tmin, tmax;
        uint32_t cmin, cmax;
        int log, bins, block;
        double resolution;
    } cases[] = {
        {100, 100, 0, 1000, 0, 65536, 0, 1000.0},     // equal time limits
        {200, 100, 0, 1000, 0, 65536, 0, 1000.0},     // inverted time limits
        {0, 100, 5, 5, 0, 65536, 0, 1000.0},          // equal count limits
        {0, 100, 1000, 10, 0, 65536, 0, 1000.0},      // inverted count limits
        {0, 100, 0, 0, 1, 65536, 0, 1000.0},          // log maximum 0
        {0, 100, 0, 1, 0, 65536, 0, 1000.0},          // heights far above the frame
        {0, 2000000000, 0, 1000, 0, 100000, 0, 1e9},  // length above 65,536
        {0, 100, 0, 1000, 0, -5, 0, 1000.0},          // negative length
        {0, 100, 0, 1000, 0, 65536, 600, 1000.0},     // block outside 0..511
        {0, 100, 0, 1000, 0, 65536, -1, 1000.0},     {0, 100, 0, 1000, 0, 65536, 0, std::nan("")},
        {0, 100, 0, 1000, 0, 65536, 0, 1e300},       {0, 100, 0, 1000, 0, 65536, 0, 0.0},
        {0, 100, 0, 1000, 0, 65536, 0, -1000.0},
    };
    uint32_t* counts = Curve(1000.0);
    // Counts near the top of the unsigned 32-bit range make the scaling work with the largest
    // values a bin can hold.
    for (int i = 0; i < kHistogramBins; ++i) counts[i] = 4000000000u - i;
    for (const Case& c : cases) {
        model->m_display.timeAxisFrom = c.tmin;
        model->m_display.timeAxisTo = c.tmax;
        model->m_display.countAxisFrom = c.cmin;
        model->m_display.countAxisTo = c.cmax;
        model->m_display.countAxisLog = c.log;
        model->m_display.traceMap[0].block = c.block;
        model->m_curves[0].numberOfBins = c.bins;
        model->m_curves[0].resolution = c.resolution;
        Draw();
        for (const auto& line : canvas.polylines) {
            for (const CanvasPoint& p : line.points) {
                EXPECT_TRUE(p.x >= 0 && p.x <= kW && p.y >= 0 && p.y <= kH)
                    << p.x << "," << p.y << " case " << c.tmin << "/" << c.resolution;
            }
        }
        for (const auto& s : canvas.segments) {
            EXPECT_TRUE(std::abs(s.y1) < 2000 && std::abs(s.y2) < 2000 && std::abs(s.x2) < 2000);
        }
        const DisplayCurveBuffer& b = model->DisplayBuffer(0);
        EXPECT_GE(b.first, -1);
        EXPECT_LE(b.first + b.count, kHistogramBins);
        EXPECT_EQ(canvas.created, canvas.deleted);
    }
}

// Paper output must not touch the screen display buffers and draws curves as line segments: 100
// bins in lines mode give 99 segments, plus one legend line in that colour.
TEST_F(DrawPlot, PaperDrawingLeavesTheScreenBuffersAloneAndAddsCaptionAndLegend) {
    Curve(1000.0);
    model->m_display.traceMap[3] = TraceMapEntry{12, 1};
    model->DisplayBuffer(0).first = 77;
    model->DisplayBuffer(0).points[5] = DisplayPoint{1, 2};
    Draw(1, 1);
    EXPECT_EQ(77, model->DisplayBuffer(0).first);
    EXPECT_EQ(1, model->DisplayBuffer(0).points[5].x);
    EXPECT_TRUE(canvas.polylines.empty());
    EXPECT_EQ(99, canvas.SegmentsOfColour(0x640000) - 1);  // 99 segments + the legend line
    // "counts" letter by letter at x0 - 7w/5 - tick, w = width of "65535" (35).
    Texts letters;
    for (const auto& t : canvas.texts) {
        // The x of -5 is 50 - 49 - 6, taken from the existing formula; single-character texts
        // there are the vertical axis title.
        if (t.x == 50 - 49 - 6 && t.text.size() == 1) letters.push_back(t.text);
    }
    EXPECT_EQ((Texts{"c", "o", "u", "n", "t", "s"}), letters);
    ASSERT_EQ(1u, canvas.fills.size());
    const Texts right = canvas.TextsAligned(TextAlign::RightBaseline);
    // The legend's last two right-aligned texts are the block numbers of traces 0 and 3.
    EXPECT_EQ("0", right[right.size() - 2]);  // legend: block numbers in trace order
    EXPECT_EQ("12", right.back());
    // Block 12 has no count buffer, so trace 3's colour appears only in its legend line.
    EXPECT_EQ(1, canvas.SegmentsOfColour(0xFF281E));
}

TEST_F(DrawPlot, RepaintOfThePlotAreaAloneRedrawsOnlyTheCurves) {
    Curve(1000.0);
    canvas = RecordingCanvas{};
    // With plotRefresh 0 and a clip box equal to the plot area, only the curves are drawn again,
    // without any text.
    canvas.clip = kPlot;
    model->m_display.plotRefresh = 0;
    model->DrawPlot(canvas, kOuter, kPlot, 1, 0, 0);
    EXPECT_TRUE(canvas.texts.empty());
    EXPECT_EQ(1u, canvas.polylines.size());
    Draw();
    EXPECT_FALSE(canvas.texts.empty());
    // Draw sets plotRefresh to 1, and the model clears it after a full draw.
    EXPECT_EQ(0, model->m_display.plotRefresh);
    // The recording canvas starts with pen 1 selected and origin 0, so these show both were
    // restored.
    EXPECT_EQ(1, canvas.SelectedPen());  // the context's own pen again
    EXPECT_EQ(0, canvas.GetViewportOrigin().x);
}

TEST_F(DrawPlot, APenThatCannotBeCreatedIsReportedAndDrawingGoesOn) {
    Curve(1000.0);
    model->m_display.traceMap[4] = TraceMapEntry{0, 1};
    canvas = RecordingCanvas{};
    // Every pen creation returns 0; each shown trace reports its own trace number, and both curves
    // and the labels are still drawn.
    canvas.failPens = true;
    model->m_display.plotRefresh = 1;
    model->DrawPlot(canvas, kOuter, kPlot, 1, 0, 0);
    EXPECT_EQ((std::vector<std::string>{"Create Pen failed 0", "Create Pen failed 4"}),
              host.messages);
    EXPECT_EQ(2u, canvas.polylines.size());
    EXPECT_FALSE(canvas.texts.empty());
}

}  // namespace
