/*
 * The constructor sets up an off-screen bitmap and the destructor copies it to the target; without
 * that bitmap, drawing goes straight onto the target.
 */
#include "memory_dc.h"

CMemoryDC::CMemoryDC(CDC& target, const RECT& area) : m_target(target), m_area(area) {
    m_bPrinting = target.IsPrinting();
    const int width = area.right - area.left;
    const int height = area.bottom - area.top;
    if (!m_bPrinting && width > 0 && height > 0 && CreateCompatibleDC(target) &&
        m_bitmap.CreateCompatibleBitmap(target, width, height)) {
        m_oldBitmap = SelectObject(&m_bitmap);
        ::SetViewportOrgEx(m_hDC, -area.left, -area.top, nullptr);
        m_offScreen = true;
        return;
    }
    // A printer, an empty area or no memory for the bitmap: draw onto the target.
    if (m_hDC) ::DeleteDC(Detach());
    Attach(target);
}

CMemoryDC::~CMemoryDC() {
    if (!m_offScreen) {
        Detach();
        return;
    }
    ::SetViewportOrgEx(m_hDC, 0, 0, nullptr);
    m_target.BitBlt(m_area.left, m_area.top, m_area.right - m_area.left, m_area.bottom - m_area.top,
                    m_hDC, 0, 0, SRCCOPY);
    SelectObject(m_oldBitmap);
}
