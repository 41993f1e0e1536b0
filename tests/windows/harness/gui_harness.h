#pragma once
// Drives real windows through the Win32 API for the GUI tests: finds windows (of this
// process or another), reads and sets control texts, clicks buttons, presses keys,
// answers message boxes, saves screenshots as PNG, and ends a hung test.

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

namespace gui {

// Ends the process with exit code 3 (and a message) when it runs longer than seconds.
void StartWatchdog(unsigned seconds);

// Top-level windows that match, waiting up to timeoutMs for the first; null on timeout.
HWND WaitForWindow(const std::function<bool(HWND)>& match, DWORD timeoutMs);
// A visible top-level window with this caption (of any process).
HWND WaitForCaption(const std::string& caption, DWORD timeoutMs);
// Waits until the window is gone; false on timeout.
bool WaitForWindowGone(HWND window, DWORD timeoutMs);

std::string WindowText(HWND window);
std::string ClassName(HWND window);
std::string ControlText(HWND dialog, int id);
void SetControlText(HWND dialog, int id, const std::string& text);
bool ControlVisible(HWND dialog, int id);
// Posts a click to the button (the dialog's thread handles it).
void ClickButton(HWND dialog, int id);
// Posts a key press to the control that has the focus in the window's thread.
void PressKey(HWND window, WPARAM virtualKey);

// A message box (dialog class #32770 with the text control 0xFFFF).
struct MessageBoxSeen {
    HWND window = nullptr;
    std::string caption;
    std::string text;
    std::vector<int> buttons;  // ids of its buttons (IDOK, IDCANCEL, IDRETRY, ...)
};
bool IsMessageBox(HWND window);
// Waits for a message box (optionally of one process), reads it; window null on timeout.
MessageBoxSeen WaitForMessageBox(DWORD timeoutMs, DWORD processId = 0);
// Answers it with the button of id and waits until it is gone.
bool AnswerMessageBox(const MessageBoxSeen& box, int buttonId, DWORD timeoutMs = 5000);

// The clipboard's text ("" when it holds none), waiting a moment while another window
// has the clipboard open.
std::string ClipboardText();

// Saves what the screen shows of the window (the whole screen for null) as a PNG.
bool SaveScreenshot(HWND window, const std::string& path);
// What the screen shows of another process's window: 24-bit RGB rows, top row first
// (empty when it cannot be read).
struct ScreenPixels {
    int width = 0, height = 0;
    std::vector<unsigned char> rgb;
    size_t CountOf(COLORREF colour) const;  // pixels of exactly this colour
};
ScreenPixels CaptureScreenPixels(HWND window);
// Folder for screenshots: TS770_ARTIFACTS, else the current folder; created on demand.
std::string ArtifactPath(const std::string& fileName);

// Writes 24-bit RGB rows (top row first) as a PNG; false when the file cannot be written.
bool WritePng(const std::string& path, int width, int height,
              const std::vector<unsigned char>& rgb);

}  // namespace gui
