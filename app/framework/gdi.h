#pragma once
// Device contexts and GDI objects. Each object owns its handle and deletes it.

#include <windows.h>

#include <string>

class CWnd;

class CGdiObject {
  public:
    CGdiObject() = default;
    CGdiObject(const CGdiObject&) = delete;
    CGdiObject& operator=(const CGdiObject&) = delete;
    virtual ~CGdiObject() { DeleteObject(); }
    BOOL DeleteObject();
    HGDIOBJ m_hObject = nullptr;
    HGDIOBJ GetSafeHandle() const { return m_hObject; }
    BOOL Attach(HGDIOBJ object);
    HGDIOBJ Detach();
};

class CBitmap : public CGdiObject {
  public:
    operator HBITMAP() const { return static_cast<HBITMAP>(m_hObject); }
    // From the program's bitmap resources, as a device-independent section.
    BOOL LoadBitmap(UINT resourceId);
    // From a .bmp file, as a device-independent section.
    BOOL LoadFromFile(const std::string& path);
    int GetBitmap(BITMAP* info) const { return ::GetObjectA(m_hObject, sizeof *info, info); }
    BOOL CreateCompatibleBitmap(HDC dc, int width, int height);
};

class CPalette : public CGdiObject {
  public:
    operator HPALETTE() const { return static_cast<HPALETTE>(m_hObject); }
    BOOL CreateHalftonePalette(HDC dc);
    BOOL CreatePalette(const LOGPALETTE* palette);
};

class CFont : public CGdiObject {
  public:
    operator HFONT() const { return static_cast<HFONT>(m_hObject); }
    // Height in tenths of a point for the given device context (the screen when null).
    BOOL CreatePointFont(int tenthsOfPoint, const char* face, HDC dc = nullptr,
                         int weight = FW_NORMAL);
    BOOL CreateFontIndirect(const LOGFONTA* font);
};

class CBrush : public CGdiObject {
  public:
    CBrush() = default;
    explicit CBrush(COLORREF colour) { CreateSolidBrush(colour); }
    operator HBRUSH() const { return static_cast<HBRUSH>(m_hObject); }
    BOOL CreateSolidBrush(COLORREF colour);
};

class CPen : public CGdiObject {
  public:
    CPen() = default;
    CPen(int style, int width, COLORREF colour) { CreatePen(style, width, colour); }
    operator HPEN() const { return static_cast<HPEN>(m_hObject); }
    BOOL CreatePen(int style, int width, COLORREF colour);
};

// A device context; deletes it when it created it (CreateCompatibleDC).
class CDC {
  public:
    CDC() = default;
    CDC(const CDC&) = delete;
    CDC& operator=(const CDC&) = delete;
    virtual ~CDC();
    HDC m_hDC = nullptr;
    operator HDC() const { return m_hDC; }

    BOOL CreateCompatibleDC(HDC other);
    // Wraps a device context made elsewhere (not deleted by this object).
    void Attach(HDC dc) {
        m_hDC = dc;
        m_owned = false;
    }
    HDC Detach() {
        HDC dc = m_hDC;
        m_hDC = nullptr;
        m_owned = false;
        return dc;
    }
    // True for a printer's or a print preview's device context.
    BOOL IsPrinting() const { return m_bPrinting; }
    BOOL m_bPrinting = FALSE;
    HGDIOBJ SelectObject(CGdiObject* object) { return ::SelectObject(m_hDC, object->m_hObject); }
    HGDIOBJ SelectObject(HGDIOBJ object) { return ::SelectObject(m_hDC, object); }
    HPALETTE SelectPalette(CPalette* palette, BOOL background) {
        return ::SelectPalette(m_hDC, *palette, background);
    }
    HPALETTE SelectPalette(HPALETTE palette, BOOL background) {
        return ::SelectPalette(m_hDC, palette, background);
    }
    UINT RealizePalette() { return ::RealizePalette(m_hDC); }
    BOOL BitBlt(int x, int y, int w, int h, HDC src, int sx, int sy, DWORD rop) {
        return ::BitBlt(m_hDC, x, y, w, h, src, sx, sy, rop);
    }
    COLORREF SetTextColor(COLORREF colour) { return ::SetTextColor(m_hDC, colour); }
    int SetBkMode(int mode) { return ::SetBkMode(m_hDC, mode); }
    int DrawText(const std::string& text, RECT* rect, UINT format) {
        return ::DrawTextA(m_hDC, text.c_str(), -1, rect, format);
    }
    BOOL TextOut(int x, int y, const std::string& text) {
        return ::TextOutA(m_hDC, x, y, text.c_str(), static_cast<int>(text.size()));
    }
    int GetDeviceCaps(int index) const { return ::GetDeviceCaps(m_hDC, index); }
    void FillSolidRect(const RECT& r, COLORREF colour);
    BOOL MoveTo(int x, int y) { return ::MoveToEx(m_hDC, x, y, nullptr); }
    BOOL LineTo(int x, int y) { return ::LineTo(m_hDC, x, y); }
    BOOL Rectangle(int l, int t, int r, int b) { return ::Rectangle(m_hDC, l, t, r, b); }

  protected:
    bool m_owned = false;
};

// The device context of WM_PAINT (BeginPaint ... EndPaint).
class CPaintDC : public CDC {
  public:
    explicit CPaintDC(CWnd* wnd);
    ~CPaintDC() override;
    PAINTSTRUCT m_ps{};

  private:
    HWND m_hWnd;
};

// The client-area device context of a window (GetDC ... ReleaseDC).
class CClientDC : public CDC {
  public:
    explicit CClientDC(CWnd* wnd);
    ~CClientDC() override;

  private:
    HWND m_hWnd;
};
