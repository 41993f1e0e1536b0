/*
 * Implements the ownership rules of the GDI wrappers. Each creation call goes through Attach,
 * which deletes any handle already held before taking the new one, so reusing an object frees its
 * old handle. Detach hands the handle out without deleting it. CDC deletes its handle only when
 * CreateCompatibleDC made it. CreatePointFont turns tenths of a point into a pixel height for a
 * device context.
 */
#include "gdi.h"

BOOL CGdiObject::DeleteObject() {
    if (!m_hObject) return FALSE;
    BOOL ok = ::DeleteObject(m_hObject);
    // Null after deletion, so a second call or the destructor does nothing more.
    m_hObject = nullptr;
    return ok;
}

BOOL CGdiObject::Attach(HGDIOBJ object) {
    DeleteObject();
    m_hObject = object;
    // A null handle gives FALSE, so each Create method reports its API call's failure directly.
    return object != nullptr;
}

HGDIOBJ CGdiObject::Detach() {
    HGDIOBJ object = m_hObject;
    m_hObject = nullptr;
    return object;
}

BOOL CBitmap::LoadBitmap(UINT resourceId) {
    return Attach(::LoadImageA(::GetModuleHandleA(nullptr), MAKEINTRESOURCEA(resourceId),
                               IMAGE_BITMAP, 0, 0, LR_DEFAULTSIZE | LR_CREATEDIBSECTION));
}

BOOL CBitmap::LoadFromFile(const std::string& path) {
    return Attach(::LoadImageA(nullptr, path.c_str(), IMAGE_BITMAP, 0, 0,
                               LR_LOADFROMFILE | LR_DEFAULTSIZE | LR_CREATEDIBSECTION));
}

BOOL CBitmap::CreateCompatibleBitmap(HDC dc, int width, int height) {
    return Attach(::CreateCompatibleBitmap(dc, width, height));
}

BOOL CPalette::CreateHalftonePalette(HDC dc) {
    return Attach(::CreateHalftonePalette(dc));
}

BOOL CPalette::CreatePalette(const LOGPALETTE* palette) {
    return Attach(::CreatePalette(palette));
}

BOOL CFont::CreatePointFont(int tenthsOfPoint, const char* face, HDC dc, int weight) {
    HDC screen = dc ? dc : ::GetDC(nullptr);
    LOGFONTA lf{};
    // A negative height asks for that character height in pixels. At 96 dpi, 120 tenths (12 pt)
    // gives -MulDiv(120, 96, 720) = -16.
    lf.lfHeight = -::MulDiv(tenthsOfPoint, ::GetDeviceCaps(screen, LOGPIXELSY), 720);
    lf.lfWeight = weight;
    lf.lfCharSet = DEFAULT_CHARSET;
    lstrcpynA(lf.lfFaceName, face, LF_FACESIZE);
    // The screen device context is released before CreateFontIndirect, which needs only the
    // LOGFONT.
    if (!dc) ::ReleaseDC(nullptr, screen);
    return CreateFontIndirect(&lf);
}

BOOL CFont::CreateFontIndirect(const LOGFONTA* font) {
    return Attach(::CreateFontIndirectA(font));
}

BOOL CBrush::CreateSolidBrush(COLORREF colour) {
    return Attach(::CreateSolidBrush(colour));
}

BOOL CPen::CreatePen(int style, int width, COLORREF colour) {
    return Attach(::CreatePen(style, width, colour));
}

CDC::~CDC() {
    if (m_owned && m_hDC) ::DeleteDC(m_hDC);
}

BOOL CDC::CreateCompatibleDC(HDC other) {
    if (m_owned && m_hDC) ::DeleteDC(m_hDC);
    m_hDC = ::CreateCompatibleDC(other);
    // The context counts as owned only when creation succeeded.
    m_owned = m_hDC != nullptr;
    return m_owned;
}

void CDC::FillSolidRect(const RECT& r, COLORREF colour) {
    // An opaque ExtTextOut with no text fills the rectangle in the background colour without
    // making a brush. The previous colour is then put back.
    COLORREF old = ::SetBkColor(m_hDC, colour);
    ::ExtTextOutA(m_hDC, 0, 0, ETO_OPAQUE, &r, nullptr, 0, nullptr);
    ::SetBkColor(m_hDC, old);
}
