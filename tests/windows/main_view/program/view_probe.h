#pragma once
// The running program's main view seen from outside: its controls' rectangles, the
// pixels of its plot, the plot geometry the view lays out, real keys and clicks, the
// clipboard and the emulator's control pipe.

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "program_main_window.h"

namespace view_probe {

// The main view (the form holding the read-outs) inside the frame.
HWND FindView(HWND frame);
// A control's rectangle in the view's client coordinates.
RECT ChildRect(HWND view, int id);

// What the screen shows of a client rectangle of a window (0x00RRGGBB per pixel).
struct Pixels {
    RECT rect{};  // client coordinates of the window
    int width = 0;
    int height = 0;
    std::vector<uint32_t> rgb;
    uint32_t At(int x, int y) const;  // client coordinates; 0xFFFFFFFF outside
};
Pixels Capture(HWND window, const RECT& clientRect);

// The curves' frame the view lays out inside the plot frame control 1017.
struct PlotGeometry {
    RECT area{};     // the plot area (client coordinates)
    int x0 = 0;      // first curve pixel column
    int y0 = 0;      // top curve pixel row
    int width = 0;   // curve pixels across
    int height = 0;  // curve pixels down (count 0 at y0 + height)
};
PlotGeometry GeometryOf(HWND view);

// The topmost row of each column of the plot area holding the colour; -1 when none.
std::vector<int> TopRows(const Pixels& pixels, const PlotGeometry& g, uint32_t rgb);

// Real input: Alt+key, a click at a screen point.
void PressAltKey(HWND frame, WORD key);
void ClickAt(HWND foreground, POINT screen);

// CF_TEXT of the clipboard, empty when there is none.
std::string ClipboardText();
// One command line to the emulator's control pipe (a Unix path); false on failure.
bool TellEmulator(const std::string& unixPipePath, const std::string& line);

// The number a read-out line shows ("1.00e6" or " 833").
double ReadoutValue(const std::string& text, int line);

}  // namespace view_probe
