#pragma once
// CMemoryDC: draws off screen and copies the result onto the target in one step when it
// goes out of scope, so a window repainted at every mouse move does not flicker. On a
// printer's device context it draws directly.

#include "gdi.h"

class CMemoryDC : public CDC {
  public:
    // The drawing covers area (in the target's coordinates); drawing uses the same
    // coordinates as the target.
    CMemoryDC(CDC& target, const RECT& area);
    ~CMemoryDC() override;
    CMemoryDC(const CMemoryDC&) = delete;
    CMemoryDC& operator=(const CMemoryDC&) = delete;

  private:
    CDC& m_target;
    RECT m_area;
    CBitmap m_bitmap;
    HGDIOBJ m_oldBitmap = nullptr;
    bool m_offScreen = false;
};
