/*
 * A start-up splash window that shows a bitmap from a resource or a file, with a status line and a
 * version line drawn over it. Create loads the picture, makes a hidden owner window, then makes
 * the splash sized to the bitmap, and only then stores its handle in m_window, which is read with
 * load(). Other threads change or read the texts only through SendMessage with the private
 * messages, so the strings are touched on the splash's own thread. WM_CLOSE is refused until
 * m_closingAllowed is set, and WM_DESTROY clears m_window, so later text calls return 0 or an
 * empty string.
 */
#include "splash_wnd.h"

#include <vector>

namespace {
// Private messages of the splash window. wParam: which text (0 status, 1 version).
constexpr UINT WM_SPLASH_SETTEXT = WM_APP + 1;  // lParam: const std::string*
constexpr UINT WM_SPLASH_GETTEXT = WM_APP + 2;  // lParam: std::string* to fill
constexpr WPARAM kStatusText = 0;
constexpr WPARAM kVersionText = 1;

// Fixed client-area boxes for the two texts, the same whatever size the loaded bitmap has.
const RECT kStatusRect{20, 168, 300, 400};
const RECT kVersionRect{20, 259, 400, 281};
}  // namespace

// Clears the handle so that no text call is sent to this object's window after the object is gone.
CSplashWnd::~CSplashWnd() {
    m_window = nullptr;
}

void CSplashWnd::SetBitmapId(UINT resourceId) {
    m_resourceId = resourceId;
    // m_fromFile picks the source that LoadPicture uses, so whichever of the two Set calls came
    // last wins.
    m_fromFile = 0;
}

void CSplashWnd::SetBitmapFile(const std::string& path) {
    m_path = path;
    m_fromFile = 1;
}

// Returns 1 once the text was handed over, and 0 when no splash window exists, for example before
// Create or after WM_DESTROY.
int CSplashWnd::SendText(WPARAM which, const std::string& text) {
    HWND window = m_window.load();
    if (!window) return 0;
    // Synchronous: the splash thread copies the text and repaints before this returns.
    ::SendMessageA(window, WM_SPLASH_SETTEXT, which, reinterpret_cast<LPARAM>(&text));
    return 1;
}

// The splash thread copies its text into the local string. Without a window the result is empty.
std::string CSplashWnd::ReadText(WPARAM which) const {
    std::string text;
    HWND window = m_window.load();
    if (window) ::SendMessageA(window, WM_SPLASH_GETTEXT, which, reinterpret_cast<LPARAM>(&text));
    return text;
}

int CSplashWnd::SetVersionText(const std::string& text) {
    return SendText(kVersionText, text);
}
int CSplashWnd::SetStatusText(const std::string& text) {
    return SendText(kStatusText, text);
}
std::string CSplashWnd::GetVersionText() const {
    return ReadText(kVersionText);
}
std::string CSplashWnd::GetStatusText() const {
    return ReadText(kStatusText);
}

void CSplashWnd::LoadPicture() {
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
    if (!m_owner.CreateEx(0, AfxRegisterWndClass(0), "", WS_POPUP, CW_USEDEFAULT, CW_USEDEFAULT,
                          CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr)) {
        return FALSE;
    }
    // The class cursor is the wait cursor, so the pointer shows it while it is over the splash.
    const char* cls = AfxRegisterWndClass(0, ::LoadCursor(nullptr, IDC_WAIT));
    if (!CreateEx(0, cls, "", WS_POPUP | WS_VISIBLE, 0, 0, m_width, m_height, m_owner.m_hWnd,
                  nullptr)) {
        // Without a splash the owner would be left over, so it goes too.
        m_owner.DestroyWindow();
        return FALSE;
    }
    // Set only after creation has succeeded, so other threads never send to a handle of a window
    // that is still being made.
    m_window = m_hWnd;
    CreatePalette();
    RealizePalette();
    return TRUE;
}

void CSplashWnd::CreatePalette() {
    BITMAP info{};
    if (!m_bitmap.GetSafeHandle() || !m_bitmap.GetBitmap(&info)) return;
    CClientDC dc(this);
    // A picture with more than 8 bits per pixel has no colour table, so a halftone palette is used
    // instead. For example, 1 plane × 24 bits is 24, which is more than 8.
    if (info.bmPlanes * info.bmBitsPixel > 8) {
        m_palette.CreateHalftonePalette(dc);
        return;
    }
    // A picture with a colour table: a palette of its 256 entries.
    RGBQUAD colours[256] = {};
    CDC memory;
    memory.CreateCompatibleDC(dc);
    HGDIOBJ old = memory.SelectObject(m_bitmap.GetSafeHandle());
    // n is the number of entries actually read; a 16-colour bitmap gives 16.
    UINT n = ::GetDIBColorTable(memory, 0, 256, colours);
    memory.SelectObject(old);
    std::vector<BYTE> storage(sizeof(LOGPALETTE) + 256 * sizeof(PALETTEENTRY));
    auto* palette = reinterpret_cast<LOGPALETTE*>(storage.data());
    palette->palVersion = 0x300;
    palette->palNumEntries = 256;
    for (UINT i = 0; i < 256; ++i) {
        // Entries past n repeat entry 0, so all 256 palette entries hold a defined colour.
        const RGBQUAD& c = colours[i < n ? i : 0];
        palette->palPalEntry[i] = PALETTEENTRY{c.rgbRed, c.rgbGreen, c.rgbBlue, 0};
    }
    m_palette.CreatePalette(palette);
}

void CSplashWnd::RealizePalette() {
    if (!m_palette.GetSafeHandle()) return;
    CClientDC dc(this);
    HPALETTE old = dc.SelectPalette(&m_palette, FALSE);
    UINT changed = dc.RealizePalette();
    dc.SelectPalette(old, TRUE);
    // A nonzero count means system palette entries changed, so the picture is repainted with them.
    if (changed) Invalidate();
}

void CSplashWnd::Paint() {
    CPaintDC dc(this);
    HPALETTE oldPalette = nullptr;
    if (m_palette.GetSafeHandle()) {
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
    // A new 9-point font (90 tenths of a point) is made on each paint. With no bitmap loaded, only
    // the texts appear.
    CFont font;
    font.CreatePointFont(90, "Arial", dc, FW_NORMAL);
    HGDIOBJ oldFont = dc.SelectObject(&font);
    dc.SetTextColor(RGB(255, 255, 255));
    // The transparent background leaves the bitmap visible behind the white text.
    dc.SetBkMode(TRANSPARENT);
    // The rectangles are copied because DrawText takes a non-const rectangle.
    RECT status = kStatusRect, version = kVersionRect;
    dc.DrawText(m_statusText, &status, DT_LEFT | DT_TOP);
    dc.DrawText(m_versionText, &version, DT_LEFT | DT_TOP);
    dc.SelectObject(oldFont);
    // oldPalette stays null when no palette was selected, so nothing is put back.
    if (oldPalette) dc.SelectPalette(oldPalette, TRUE);
}

void CSplashWnd::PostNcDestroy() {
    // The owner goes only once the splash is gone: destroying an owner destroys the
    // windows it owns, which would start the splash's destruction over.
    m_owner.DestroyWindow();
}

bool CSplashWnd::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    switch (msg) {
        case WM_CREATE:
            CenterWindow();  // over the invisible owner: the middle of the work area
            *result = 0;
            return true;
        case WM_PAINT:
            Paint();
            return true;
        // This runs on the splash thread while the sender waits in SendMessage, so the string
        // behind lParam is still alive. RDW_UPDATENOW repaints before control returns to the
        // sender.
        case WM_SPLASH_SETTEXT:
            (wParam == kVersionText ? m_versionText : m_statusText) =
                *reinterpret_cast<const std::string*>(lParam);
            ::RedrawWindow(m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
            return true;
        // Any wParam other than kVersionText means the status text.
        case WM_SPLASH_GETTEXT:
            *reinterpret_cast<std::string*>(lParam) =
                wParam == kVersionText ? m_versionText : m_statusText;
            return true;
        case WM_LBUTTONDOWN:
            // Follow the mouse as if the title bar were dragged.
            SendMessage(WM_LBUTTONUP, wParam, lParam);
            SendMessage(WM_SYSCOMMAND, SC_MOVE | HTCAPTION);
            return true;
        case WM_CLOSE:
            if (!m_closingAllowed) return true;  // start-up has not finished: stay
            return false;                        // default: destroy the window
        case WM_DESTROY:
            // Cleared while the window is being destroyed, so that other threads stop sending to
            // its handle.
            m_window = nullptr;
            return false;
        default:
            return CWnd::OnMessage(msg, wParam, lParam, result);
    }
}
