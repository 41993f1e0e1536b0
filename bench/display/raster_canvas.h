#pragma once
// A canvas that draws into a 32-bit pixel bitmap in memory, as a device context on a
// memory bitmap would: solid lines of the pen's width by Bresenham's steps, filled
// rectangles, and text as one 7 x 13 cell per character (a pattern of the character's
// bits, about the pixels a small font's glyph sets). Everything is clipped to the bitmap.
// Coordinates are logical: the viewport origin is added to them.

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "plot_canvas.h"

class RasterCanvas : public PlotCanvas {
  public:
    RasterCanvas(int width, int height)
        : width_(width), height_(height), pixels_(static_cast<size_t>(width) * height) {}

    // What a window's erase does before a full repaint.
    void Erase(uint32_t colour) { std::fill(pixels_.begin(), pixels_.end(), colour); }
    const std::vector<uint32_t>& Pixels() const { return pixels_; }
    long long Drawn() const { return drawn_; }  // pixels written since construction

    int CreatePen(uint32_t colour, int width) override {
        pens_.push_back(Pen{colour, std::max(1, width)});
        return static_cast<int>(pens_.size());
    }
    int SelectPen(int pen) override {
        const int before = pen_;
        if (pen > 0 && pen <= static_cast<int>(pens_.size())) pen_ = pen;
        return before;
    }
    void DeletePen(int) override {}  // handles stay unique: a deleted one is never reused

    void MoveTo(int x, int y) override { at_ = {x, y}; }
    void LineTo(int x, int y) override {
        Line(at_.x, at_.y, x, y);
        at_ = {x, y};
    }
    void Polyline(const CanvasPoint* p, int n) override {
        for (int i = 1; i < n; ++i) Line(p[i - 1].x, p[i - 1].y, p[i].x, p[i].y);
        if (n > 0) at_ = p[n - 1];
    }

    void SetTransparentBackground() override {}
    void SetTextAlign(TextAlign align) override { align_ = align; }
    void WriteText(int x, int y, const std::string& text) override {
        const CanvasSize size = TextExtent(text);
        int left = x, top = y;
        if (align_ == TextAlign::CentreTop) {
            left = x - size.cx / 2;
        } else {
            left = x - size.cx;
            top = y - 10;  // the baseline lies 10 pixels below the cell's top
        }
        for (size_t c = 0; c < text.size(); ++c)
            Glyph(left + static_cast<int>(c) * kCellWidth, top,
                  static_cast<unsigned char>(text[c]));
    }
    CanvasSize TextExtent(const std::string& t) override {
        return {kCellWidth * static_cast<int>(t.size()), kCellHeight};
    }
    void FillRect(const CanvasRect& r, uint32_t colour) override {
        const int x0 = std::max(0, r.left + origin_.x), x1 = std::min(width_, r.right + origin_.x);
        const int y0 = std::max(0, r.top + origin_.y), y1 = std::min(height_, r.bottom + origin_.y);
        for (int y = y0; y < y1; ++y) {
            std::fill(&pixels_[Index(x0, y)], &pixels_[Index(x0, y)] + std::max(0, x1 - x0),
                      colour);
            drawn_ += std::max(0, x1 - x0);
        }
    }
    CanvasPoint GetViewportOrigin() override { return origin_; }
    void SetViewportOrigin(int x, int y) override { origin_ = {x, y}; }
    // A full repaint: the whole bitmap, in logical coordinates.
    CanvasRect ClipBox() override {
        return {-origin_.x, -origin_.y, width_ - origin_.x, height_ - origin_.y};
    }

  private:
    static constexpr int kCellWidth = 7, kCellHeight = 13;
    struct Pen {
        uint32_t colour;
        int width;
    };

    size_t Index(int x, int y) const { return static_cast<size_t>(y) * width_ + x; }

    void Plot(int x, int y, uint32_t colour) {
        if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
        pixels_[Index(x, y)] = colour;
        ++drawn_;
    }

    // A line of the selected pen (device coordinates after the origin), the last point
    // left out as a device context leaves it; wide pens as parallel lines across the
    // line's minor direction.
    void Line(int x0, int y0, int x1, int y1) {
        const Pen pen = pen_ > 0 ? pens_[static_cast<size_t>(pen_) - 1] : Pen{0, 1};
        x0 += origin_.x, x1 += origin_.x, y0 += origin_.y, y1 += origin_.y;
        const int dx = std::abs(x1 - x0), dy = -std::abs(y1 - y0);
        const int sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
        const bool steep = -dy > dx;
        const int half = (pen.width - 1) / 2;
        int err = dx + dy;
        while (x0 != x1 || y0 != y1) {
            for (int w = 0; w < pen.width; ++w) {
                const int o = w - half;
                steep ? Plot(x0 + o, y0, pen.colour) : Plot(x0, y0 + o, pen.colour);
            }
            const int e2 = 2 * err;
            if (e2 >= dy) err += dy, x0 += sx;
            if (e2 <= dx) err += dx, y0 += sy;
        }
    }

    void Glyph(int left, int top, unsigned char c) {
        const uint32_t colour = pen_ > 0 ? pens_[static_cast<size_t>(pen_) - 1].colour : 0;
        uint32_t bits = c * 2654435761u;  // a pattern of its own for every character
        for (int y = 1; y < kCellHeight - 2; ++y) {
            for (int x = 1; x < kCellWidth - 1; ++x) {
                if (bits & 1u) Plot(left + x + origin_.x, top + y + origin_.y, colour);
                bits = bits >> 1 | bits << 31;
            }
        }
    }

    int width_, height_;
    std::vector<uint32_t> pixels_;
    std::vector<Pen> pens_;
    int pen_ = 0;
    CanvasPoint at_{0, 0};
    CanvasPoint origin_{0, 0};
    TextAlign align_ = TextAlign::CentreTop;
    long long drawn_ = 0;
};
