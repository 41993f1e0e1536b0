/*
 * Looks at the running program's main view from outside: it finds the view and its controls'
 * rectangles, copies what the screen shows of a client rectangle, rebuilds the curve frame from
 * control 1017 so rows of a colour can be found, sends real Alt chords and clicks, and writes
 * command lines to the emulator's pipe. Capture copies from the screen, so any window lying over
 * the rectangle shows in its pixels.
 */
#include "view_probe.h"

#include <cstdlib>

#include "gui_harness.h"
#include "mouse_input.h"

namespace view_probe {

HWND FindView(HWND frame) {
    // Control 1038 is looked for anywhere under the frame; its parent is taken as the view, and
    // null comes back when it is absent.
    HWND value = gui::FindChildWithId(frame, 1038);
    return value ? ::GetParent(value) : nullptr;
}

RECT ChildRect(HWND view, int id) {
    RECT r{};
    HWND child = ::GetDlgItem(view, id);
    // A missing control gives the empty rectangle, whose right never exceeds its left.
    if (!child) return r;
    ::GetWindowRect(child, &r);
    ::MapWindowPoints(nullptr, view, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

uint32_t Pixels::At(int x, int y) const {
    const int cx = x - rect.left;
    const int cy = y - rect.top;
    // 0xFFFFFFFF never equals a captured pixel, because Capture keeps only the low 24 bits.
    if (cx < 0 || cy < 0 || cx >= width || cy >= height) return 0xFFFFFFFFu;
    return rgb[static_cast<size_t>(cy) * width + cx];
}

Pixels Capture(HWND window, const RECT& clientRect) {
    Pixels p;
    p.rect = clientRect;
    p.width = clientRect.right - clientRect.left;
    p.height = clientRect.bottom - clientRect.top;
    if (p.width <= 0 || p.height <= 0) return p;
    POINT origin{clientRect.left, clientRect.top};
    ::ClientToScreen(window, &origin);
    HDC screen = ::GetDC(nullptr);
    HDC memory = ::CreateCompatibleDC(screen);
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof bi.bmiHeader;
    bi.bmiHeader.biWidth = p.width;
    // A negative height makes the bitmap top-down, so index y * width + x is row y from the top.
    bi.bmiHeader.biHeight = -p.height;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HBITMAP dib = ::CreateDIBSection(screen, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (dib) {
        HGDIOBJ old = ::SelectObject(memory, dib);
        ::BitBlt(memory, 0, 0, p.width, p.height, screen, origin.x, origin.y, SRCCOPY);
        ::GdiFlush();
        const auto* px = static_cast<const uint32_t*>(bits);
        p.rgb.assign(px, px + static_cast<size_t>(p.width) * p.height);
        // The top byte is cleared so that pixels compare as 0x00RRGGBB.
        for (uint32_t& v : p.rgb) v &= 0xFFFFFF;
        ::SelectObject(memory, old);
        ::DeleteObject(dib);
    }
    ::DeleteDC(memory);
    ::ReleaseDC(nullptr, screen);
    return p;
}

PlotGeometry GeometryOf(HWND view) {
    RECT frame = ChildRect(view, 1017);
    ::InflateRect(&frame, -2, -2);
    PlotGeometry g;
    // Example: a frame of 0..400 across becomes 2..398, so the area spans 52..368, x0 is 53 and
    // width is 315.
    g.area = RECT{frame.left + 50, frame.top + 30, frame.right - 30, frame.bottom - 50};
    g.x0 = g.area.left + 1;
    g.y0 = g.area.top + 1;
    g.width = g.area.right - g.area.left - 1;
    g.height = g.area.bottom - g.area.top - 1;
    return g;
}

std::vector<int> TopRows(const Pixels& pixels, const PlotGeometry& g, uint32_t rgb) {
    std::vector<int> rows(static_cast<size_t>(g.width), -1);
    for (int i = 0; i < g.width; ++i) {
        // The scan runs top-down and includes row y0 + height, so the first hit is the topmost
        // row.
        for (int y = g.y0; y <= g.y0 + g.height; ++y) {
            if (pixels.At(g.x0 + i, y) == rgb) {
                rows[static_cast<size_t>(i)] = y;
                break;
            }
        }
    }
    return rows;
}

void PressAltKey(HWND frame, WORD key) {
    ::SetForegroundWindow(frame);
    // Alt stays down while the key goes down and up, so the program gets one Alt chord.
    input::Key(VK_MENU, true);
    input::Key(key, true);
    input::Key(key, false);
    input::Key(VK_MENU, false);
}

void ClickAt(HWND foreground, POINT screen) {
    ::SetForegroundWindow(foreground);
    input::MoveTo(screen);
    input::LeftDown();
    input::LeftUp();
}

std::string ClipboardText() {
    return gui::ClipboardText();
}

bool TellEmulator(const std::string& unixPipePath, const std::string& line) {
    std::string path = "Z:" + unixPipePath;
    // "/tmp/p" becomes "Z:\tmp\p".
    for (char& c : path) {
        if (c == '/') c = '\\';
    }
    HANDLE pipe = ::CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (pipe == INVALID_HANDLE_VALUE) return false;
    const std::string text = line + "\n";
    DWORD written = 0;
    const bool ok =
        ::WriteFile(pipe, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) &&
        written == text.size();
    ::CloseHandle(pipe);
    return ok;
}

double ReadoutValue(const std::string& text, int line) {
    size_t start = 0;
    for (int i = 0; i < line; ++i) {
        start = text.find('\n', start);
        if (start == std::string::npos) return -1;
        ++start;
    }
    char* end = nullptr;
    const double v = std::strtod(text.c_str() + start, &end);
    return end == text.c_str() + start ? -1 : v;
}

}  // namespace view_probe
