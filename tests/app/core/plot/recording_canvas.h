/*
 * Replaces pixels with lists of drawing calls that tests can inspect after DrawPlot returns. Pens
 * are integer handles mapped to colours; LineTo records a segment from the last MoveTo or LineTo
 * end in the colour of the pen selected at that moment, so drawing order and pen selection are
 * checked together. Text positions, fills and segments are shifted by the current viewport origin,
 * while polylines keep their raw points and store the origin beside them. Helper queries filter
 * texts by alignment and count segments by colour.
 */
#pragma once
// A canvas that records what the plot draws, in device coordinates (the viewport
// origin applied), with the colour of the pen in use. Texts are 7 pixels per
// character and 13 pixels high.

#include <map>
#include <string>
#include <vector>

#include "plot_canvas.h"

class RecordingCanvas : public PlotCanvas {
  public:
    struct Segment {
        int x1, y1, x2, y2;
        uint32_t colour;
    };
    struct Text {
        int x, y;
        std::string text;
        TextAlign align;
    };
    struct Line {
        std::vector<CanvasPoint> points;  // relative to the origin in use
        uint32_t colour;
        CanvasPoint origin;
    };

    std::vector<Segment> segments;
    std::vector<Text> texts;
    std::vector<Line> polylines;
    std::vector<CanvasRect> fills;
    CanvasRect clip{0, 0, 10000, 10000};
    bool failPens = false;
    int created = 0;
    int deleted = 0;

    int CreatePen(uint32_t colour, int) override {
        // A failed creation is not counted, so created and deleted stay comparable when pens fail.
        if (failPens) return 0;
        ++created;
        // Handles start at 101, above the context's own pen 1 that is selected at the start.
        m_pens[++m_lastPen] = colour;
        return m_lastPen;
    }
    int SelectPen(int pen) override {
        const int old = m_selected;
        m_selected = pen;
        return old;
    }
    void DeletePen(int pen) override {
        ++deleted;
        // Every call is counted, even for a handle that was never created.
        m_pens.erase(pen);
    }
    void MoveTo(int x, int y) override { m_at = {x + m_origin.x, y + m_origin.y}; }
    void LineTo(int x, int y) override {
        const CanvasPoint to{x + m_origin.x, y + m_origin.y};
        // The segment starts where the previous MoveTo or LineTo ended, and that end becomes the
        // new start.
        segments.push_back({m_at.x, m_at.y, to.x, to.y, Colour()});
        m_at = to;
    }
    void Polyline(const CanvasPoint* p, int n) override {
        polylines.push_back({std::vector<CanvasPoint>(p, p + n), Colour(), m_origin});
    }
    void SetTransparentBackground() override {}
    void SetTextAlign(TextAlign align) override { m_align = align; }
    void WriteText(int x, int y, const std::string& text) override {
        texts.push_back({x + m_origin.x, y + m_origin.y, text, m_align});
    }
    CanvasSize TextExtent(const std::string& text) override {
        return {7 * static_cast<int>(text.size()), 13};
    }
    void FillRect(const CanvasRect& r, uint32_t) override {
        fills.push_back(
            {r.left + m_origin.x, r.top + m_origin.y, r.right + m_origin.x, r.bottom + m_origin.y});
    }
    CanvasPoint GetViewportOrigin() override { return m_origin; }
    void SetViewportOrigin(int x, int y) override { m_origin = {x, y}; }
    CanvasRect ClipBox() override { return clip; }

    int SelectedPen() const { return m_selected; }
    // Texts with the given alignment, in drawing order.
    std::vector<std::string> TextsAligned(TextAlign align) const {
        std::vector<std::string> out;
        for (const Text& t : texts) {
            if (t.align == align) out.push_back(t.text);
        }
        return out;
    }
    int SegmentsOfColour(uint32_t colour) const {
        int n = 0;
        for (const Segment& s : segments) n += s.colour == colour;
        return n;
    }

  private:
    uint32_t Colour() const {
        auto it = m_pens.find(m_selected);
        // An unknown pen, such as the context's pen 1, yields 0xFFFFFFFF, a value no plot colour
        // here uses.
        return it == m_pens.end() ? 0xFFFFFFFFu : it->second;
    }
    std::map<int, uint32_t> m_pens;
    int m_lastPen = 100;  // pens below belong to the context itself
    int m_selected = 1;
    CanvasPoint m_origin{0, 0};
    CanvasPoint m_at{0, 0};
    TextAlign m_align = TextAlign::CentreTop;
};
