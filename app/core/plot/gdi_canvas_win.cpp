// The plot canvas over a Win32 device context.
#include "gdi_canvas_win.h"

// Polyline hands the canvas's point array straight to GDI, so the two layouts must match.
static_assert(sizeof(POINT) == sizeof(CanvasPoint), "a canvas point is a POINT");

// Frees only the pens this canvas created and has not yet deleted. Pens met through SelectPen
// belong to the context.
GdiCanvas::~GdiCanvas() {
    for (PenSlot& slot : m_pens) {
        if (slot.owned && slot.pen != nullptr) DeleteObject(slot.pen);
    }
}

// Maps a GDI object back to its handle, so SelectPen can return the pen it replaced. An unknown
// pen gets an unowned slot, and null maps to 0.
int GdiCanvas::Handle(HGDIOBJ pen) {
    if (pen == nullptr) return 0;
    for (size_t i = 0; i < m_pens.size(); ++i) {
        if (m_pens[i].pen == pen) return static_cast<int>(i) + 1;
    }
    m_pens.push_back({pen, false});  // the context's own pen: never deleted here
    return static_cast<int>(m_pens.size());
}

// A handle is the slot index plus one; 0 means creation failed.
int GdiCanvas::CreatePen(uint32_t colour, int width) {
    HPEN pen = ::CreatePen(PS_SOLID, width, static_cast<COLORREF>(colour));
    if (pen == nullptr) return 0;
    m_pens.push_back({pen, true});
    return static_cast<int>(m_pens.size());
}

// An out-of-range or deleted handle selects nothing and returns 0.
int GdiCanvas::SelectPen(int pen) {
    if (pen < 1 || pen > static_cast<int>(m_pens.size()) || m_pens[pen - 1].pen == nullptr) {
        return 0;
    }
    return Handle(SelectObject(m_dc, m_pens[pen - 1].pen));
}

// The slot stays, emptied, so other handles keep their indices. Deleting twice does nothing, and
// an unowned pen is only forgotten.
void GdiCanvas::DeletePen(int pen) {
    if (pen < 1 || pen > static_cast<int>(m_pens.size())) return;
    PenSlot& slot = m_pens[pen - 1];
    if (slot.owned && slot.pen != nullptr) DeleteObject(slot.pen);
    slot.pen = nullptr;
}

void GdiCanvas::MoveTo(int x, int y) {
    MoveToEx(m_dc, x, y, nullptr);
}

void GdiCanvas::LineTo(int x, int y) {
    ::LineTo(m_dc, x, y);
}

void GdiCanvas::Polyline(const CanvasPoint* points, int count) {
    ::Polyline(m_dc, reinterpret_cast<const POINT*>(points), count);
}

void GdiCanvas::SetTransparentBackground() {
    SetBkMode(m_dc, TRANSPARENT);
}

void GdiCanvas::SetTextAlign(TextAlign align) {
    ::SetTextAlign(m_dc,
                   align == TextAlign::CentreTop ? (TA_CENTER | TA_TOP) : (TA_RIGHT | TA_BASELINE));
}

void GdiCanvas::WriteText(int x, int y, const std::string& text) {
    TextOutA(m_dc, x, y, text.c_str(), static_cast<int>(text.size()));
}

CanvasSize GdiCanvas::TextExtent(const std::string& text) {
    SIZE size{0, 0};
    GetTextExtentPoint32A(m_dc, text.c_str(), static_cast<int>(text.size()), &size);
    return {size.cx, size.cy};
}

void GdiCanvas::FillRect(const CanvasRect& rect, uint32_t colour) {
    HBRUSH brush = CreateSolidBrush(static_cast<COLORREF>(colour));
    if (brush == nullptr) return;
    const RECT r{rect.left, rect.top, rect.right, rect.bottom};
    ::FillRect(m_dc, &r, brush);
    DeleteObject(brush);
}

CanvasPoint GdiCanvas::GetViewportOrigin() {
    POINT origin{0, 0};
    GetViewportOrgEx(m_dc, &origin);
    return {origin.x, origin.y};
}

void GdiCanvas::SetViewportOrigin(int x, int y) {
    SetViewportOrgEx(m_dc, x, y, nullptr);
}

// DrawPlot compares this rectangle with the plot rectangle to recognise a curve-only repaint.
CanvasRect GdiCanvas::ClipBox() {
    RECT r{0, 0, 0, 0};
    GetClipBox(m_dc, &r);
    return {r.left, r.top, r.right, r.bottom};
}
