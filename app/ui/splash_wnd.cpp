/*
 * Implements the splash window: a borderless popup sized to its picture, owned by an invisible
 * window, which paints the bitmap with white status and version text over it. Other threads reach
 * the texts only through synchronous payload messages of set and get kinds, which OnPayload
 * handles on the splash thread. The atomic handle m_window is published at the end of Create and
 * cleared in OnDestroy, and it tells senders whether there is a window to send to. Close requests
 * are refused until AllowClose, and PostNcDestroy then takes the owner down.
 */
#include "splash_wnd.h"

#include <vector>

namespace {
// Private messages of the splash window, each with a CTextPayload.
constexpr UINT kSetStatusText = 1;
constexpr UINT kSetVersionText = 2;
constexpr UINT kGetStatusText = 3;  // the payload is filled in
constexpr UINT kGetVersionText = 4;

// Client coordinates for DrawText. The status rectangle (y 168 to 400) overlaps the version
// rectangle (y 259 to 281), so a long status text can run into the version line.
const RECT kStatusRect{20, 168, 300, 400};
const RECT kVersionRect{20, 259, 400, 281};
}  // namespace

CSplashWnd::~CSplashWnd() {
    m_window = nullptr;
}

// LoadPicture reads the source only inside Create, so a later change does not affect a window that
// already exists.
void CSplashWnd::SetBitmapId(UINT resourceId) {
    m_resourceId = resourceId;
    m_fromFile = 0;
}

void CSplashWnd::SetBitmapFile(const std::string& path) {
    m_path = path;
    m_fromFile = 1;
}

int CSplashWnd::SendText(UINT which, const std::string& text) {
    // Returns 0 before the window is published or after it is destroyed, and the text is then
    // dropped.
    HWND window = m_window.load();
    if (!window) return 0;
    // Synchronous: the splash thread copies the text and repaints before this returns.
    CTextPayload payload(text);
    SendPayload(window, which, payload);
    return 1;
}

std::string CSplashWnd::ReadText(UINT which) const {
    CTextPayload payload;
    // The get kinds copy the window's string into the payload; the caller gets whatever the
    // payload holds after the send.
    SendPayload(m_window.load(), which, payload);
    return payload.text;
}

int CSplashWnd::SetVersionText(const std::string& text) {
    return SendText(kSetVersionText, text);
}
int CSplashWnd::SetStatusText(const std::string& text) {
    return SendText(kSetStatusText, text);
}
std::string CSplashWnd::GetVersionText() const {
    return ReadText(kGetVersionText);
}
std::string CSplashWnd::GetStatusText() const {
    return ReadText(kGetStatusText);
}

void CSplashWnd::LoadPicture() {
    // m_fromFile chooses between the file path and the resource id, whichever setter ran last.
    BOOL loaded = m_fromFile ? m_bitmap.LoadFromFile(m_path) : m_bitmap.LoadBitmap(m_resourceId);
    BITMAP info{};
    if (loaded && m_bitmap.GetBitmap(&info)) {
        m_width = info.bmWidth;
        m_height = info.bmHeight;
    } else {
        m_width = m_height = 0;  // nothing visible, texts still accepted
    }
}

BOOL CSplashWnd::Create() {
    LoadPicture();
    // The owner must exist first, because its handle becomes the splash window's owner.
    if (!m_owner.CreateEx(0, AfxRegisterWndClass(0), "", WS_POPUP, CW_USEDEFAULT, CW_USEDEFAULT,
                          CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr)) {
        return FALSE;
    }
    // A class with the wait cursor makes the pointer show busy while it is over the splash.
    const char* cls = AfxRegisterWndClass(0, ::LoadCursor(nullptr, IDC_WAIT));
    // The window takes its size from the picture, so it is 0 by 0 when no picture loaded.
    if (!CreateEx(0, cls, "", WS_POPUP | WS_VISIBLE, 0, 0, m_width, m_height, m_owner.m_hWnd,
                  nullptr)) {
        m_owner.DestroyWindow();
        return FALSE;
    }
    // The handle is published only once CreateEx has succeeded, so other threads never send texts
    // to a half-created window.
    m_window = m_hWnd;
    // The palette is built after creation because the CClientDC needs the window.
    CreatePalette();
    RealizePalette();
    return TRUE;
}

void CSplashWnd::CreatePalette() {
    BITMAP info{};
    if (!m_bitmap.GetSafeHandle() || !m_bitmap.GetBitmap(&info)) return;
    CClientDC dc(this);
    // Above 8 bits per pixel there is no colour table: a 24-bit, one-plane picture gives 24 and
    // gets a halftone palette, while an 8-bit one takes its own table.
    if (info.bmPlanes * info.bmBitsPixel > 8) {
        m_palette.CreateHalftonePalette(dc);
        return;
    }
    // A picture with a colour table: a palette of its 256 entries.
    RGBQUAD colours[256] = {};
    CDC memory;
    memory.CreateCompatibleDC(dc);
    HGDIOBJ old = memory.SelectObject(m_bitmap.GetSafeHandle());
    // n is the number of entries actually read. Entries from n to 255 repeat entry 0, so a
    // 16-colour table fills entries 16 to 255 with its first colour.
    UINT n = ::GetDIBColorTable(memory, 0, 256, colours);
    memory.SelectObject(old);
    std::vector<BYTE> storage(sizeof(LOGPALETTE) + 256 * sizeof(PALETTEENTRY));
    auto* palette = reinterpret_cast<LOGPALETTE*>(storage.data());
    palette->palVersion = 0x300;
    palette->palNumEntries = 256;
    for (UINT i = 0; i < 256; ++i) {
        const RGBQUAD& c = colours[i < n ? i : 0];
        palette->palPalEntry[i] = PALETTEENTRY{c.rgbRed, c.rgbGreen, c.rgbBlue, 0};
    }
    m_palette.CreatePalette(palette);
}

void CSplashWnd::RealizePalette() {
    if (!m_palette.GetSafeHandle()) return;
    CClientDC dc(this);
    // The palette is realized in the foreground, and the previous one goes back as background; a
    // repaint follows only if realizing changed any entries.
    HPALETTE old = dc.SelectPalette(&m_palette, FALSE);
    UINT changed = dc.RealizePalette();
    dc.SelectPalette(old, TRUE);
    if (changed) Invalidate();
}

void CSplashWnd::OnPaint() {
    CPaintDC dc(this);
    HPALETTE oldPalette = nullptr;
    if (m_palette.GetSafeHandle()) {
        // The palette is selected before the blit so that the bitmap's colours map correctly on
        // palette displays.
        oldPalette = dc.SelectPalette(&m_palette, FALSE);
        dc.RealizePalette();
    }
    if (m_bitmap.GetSafeHandle()) {
        CDC memory;
        memory.CreateCompatibleDC(dc);
        HGDIOBJ oldBitmap = memory.SelectObject(&m_bitmap);
        dc.BitBlt(0, 0, m_width, m_height, memory, 0, 0, SRCCOPY);
        memory.SelectObject(oldBitmap);
    }
    CFont font;
    // Point sizes here are in tenths, so 90 gives 9-point text.
    font.CreatePointFont(90, "Arial", dc, FW_NORMAL);
    HGDIOBJ oldFont = dc.SelectObject(&font);
    dc.SetTextColor(RGB(255, 255, 255));
    dc.SetBkMode(TRANSPARENT);
    RECT status = kStatusRect, version = kVersionRect;
    dc.DrawText(m_statusText, &status, DT_LEFT | DT_TOP);
    dc.DrawText(m_versionText, &version, DT_LEFT | DT_TOP);
    dc.SelectObject(oldFont);
    if (oldPalette) dc.SelectPalette(oldPalette, TRUE);
}

void CSplashWnd::PostNcDestroy() {
    // The owner goes only once the splash is gone: destroying an owner destroys the
    // windows it owns, which would start the splash's destruction over.
    m_owner.DestroyWindow();
}

int CSplashWnd::OnCreate(CREATESTRUCTA&) {
    CenterWindow();  // over the invisible owner: the middle of the work area
    return 0;
}

// Payloads of any other type are ignored. The set kinds repaint with RDW_UPDATENOW, so the new
// text is drawn before the sender's synchronous call returns.
void CSplashWnd::OnPayload(UINT id, CPayload& payload) {
    auto* text = payload.As<CTextPayload>();
    if (!text) return;
    switch (id) {
        case kSetStatusText:
        case kSetVersionText:
            (id == kSetVersionText ? m_versionText : m_statusText) = text->text;
            ::RedrawWindow(m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
            break;
        case kGetStatusText:
            text->text = m_statusText;
            break;
        case kGetVersionText:
            text->text = m_versionText;
            break;
        default:
            break;
    }
}

void CSplashWnd::OnClose() {
    if (!m_closingAllowed) return;  // start-up has not finished: stay
    CWnd::OnClose();                // the default: destroy the window
}

void CSplashWnd::OnDestroy() {
    // The handle is cleared before the base handler, so other threads stop sending to a window
    // that is going away.
    m_window = nullptr;
    CWnd::OnDestroy();
}

bool CSplashWnd::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    if (msg == WM_LBUTTONDOWN) {
        // Follow the mouse as if the title bar were dragged.
        SendMessage(WM_LBUTTONUP, wParam, lParam);
        SendMessage(WM_SYSCOMMAND, SC_MOVE | HTCAPTION);
        *result = 0;
        return true;
    }
    return CWnd::OnMessage(msg, wParam, lParam, result);
}
