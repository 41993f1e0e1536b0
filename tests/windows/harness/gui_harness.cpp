/*
 * Drives Win32 windows for the GUI tests. Window searches run EnumWindows with a predicate every
 * 20 ms until a GetTickCount deadline, and text reads and writes use SendMessageTimeout with a 2 s
 * limit so a hung window cannot block the test. Clicks, keys and message-box answers are posted,
 * so the window's own thread handles them. Screenshots copy the screen into a 32-bit DIB and turn
 * it into RGB rows; for a window of another thread of this process, the capture is moved to that
 * thread by a WH_CALLWNDPROC hook that catches a registered message.
 */
#include "gui_harness.h"

#include <cstdio>
#include <cstdlib>
#include <thread>

namespace gui {

// The detached thread is never cancelled: with StartWatchdog(100), any run still going after 100 s
// ends with exit code 3, whether or not its tests are done.
void StartWatchdog(unsigned seconds) {
    std::thread([seconds] {
        ::Sleep(seconds * 1000);
        std::fprintf(stderr, "GUI test watchdog: no end after %u s, stopping the process\n",
                     seconds);
        std::fflush(stderr);
        ::ExitProcess(3);
    }).detach();
}

namespace {
// Carries the predicate in and the first match out through EnumWindows' LPARAM.
struct EnumState {
    const std::function<bool(HWND)>* match;
    HWND found;
};

// Returning FALSE stops EnumWindows at the first match.
BOOL CALLBACK EnumTop(HWND hwnd, LPARAM lp) {
    auto* state = reinterpret_cast<EnumState*>(lp);
    if ((*state->match)(hwnd)) {
        state->found = hwnd;
        return FALSE;
    }
    return TRUE;
}
}  // namespace

// The search runs once before the deadline is checked, so a timeout of 0 still looks once;
// unsigned tick subtraction keeps working across the counter's wrap.
HWND WaitForWindow(const std::function<bool(HWND)>& match, DWORD timeoutMs) {
    DWORD start = ::GetTickCount();
    for (;;) {
        EnumState state{&match, nullptr};
        ::EnumWindows(EnumTop, reinterpret_cast<LPARAM>(&state));
        if (state.found) return state.found;
        if (::GetTickCount() - start > timeoutMs) return nullptr;
        ::Sleep(20);
    }
}

// Matches only visible windows whose whole text equals the caption.
HWND WaitForCaption(const std::string& caption, DWORD timeoutMs) {
    return WaitForWindow([&](HWND w) { return ::IsWindowVisible(w) && WindowText(w) == caption; },
                         timeoutMs);
}

// True as soon as the handle no longer names a window, polled every 20 ms.
bool WaitForWindowGone(HWND window, DWORD timeoutMs) {
    DWORD start = ::GetTickCount();
    while (::IsWindow(window)) {
        if (::GetTickCount() - start > timeoutMs) return false;
        ::Sleep(20);
    }
    return true;
}

std::string ClipboardText() {
    std::string text;
    // Up to 50 tries 20 ms apart, about 1 s, while another window holds the clipboard.
    for (int attempt = 0; attempt < 50 && !::OpenClipboard(nullptr); ++attempt) ::Sleep(20);
    if (HANDLE data = ::GetClipboardData(CF_TEXT)) {
        if (const char* p = static_cast<const char*>(::GlobalLock(data))) {
            // Copied before GlobalUnlock, as the pointer is only valid while the handle is locked.
            text = p;
            ::GlobalUnlock(data);
        }
    }
    ::CloseClipboard();
    return text;
}

std::string WindowText(HWND window) {
    // Texts longer than 4095 characters are cut; on timeout or failure the zeroed buffer gives "".
    char text[4096] = {};
    // WM_GETTEXT works across processes for the text of a window.
    ::SendMessageTimeoutA(window, WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text),
                          SMTO_ABORTIFHUNG, 2000, nullptr);
    return text;
}

std::string ClassName(HWND window) {
    char name[256] = {};
    ::GetClassNameA(window, name, sizeof name);
    return name;
}

// "" when the dialog has no control of that id.
std::string ControlText(HWND dialog, int id) {
    HWND control = ::GetDlgItem(dialog, id);
    return control ? WindowText(control) : std::string();
}

void SetControlText(HWND dialog, int id, const std::string& text) {
    HWND control = ::GetDlgItem(dialog, id);
    if (control) {
        ::SendMessageTimeoutA(control, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()),
                              SMTO_ABORTIFHUNG, 2000, nullptr);
    }
}

// Reads only the control's own WS_VISIBLE style, not whether its parents are shown.
bool ControlVisible(HWND dialog, int id) {
    HWND control = ::GetDlgItem(dialog, id);
    return control && (::GetWindowLongA(control, GWL_STYLE) & WS_VISIBLE) != 0;
}

void ClickButton(HWND dialog, int id) {
    HWND button = ::GetDlgItem(dialog, id);
    // Posted, so the caller is not held while the dialog handles it, e.g. when OK opens a modal
    // box.
    if (button) ::PostMessageA(button, BM_CLICK, 0, 0);
}

void PressKey(HWND window, WPARAM virtualKey) {
    GUITHREADINFO info{};
    info.cbSize = sizeof info;
    HWND target = window;
    // Keys go to the focused control of the window's thread; without one, to the window itself.
    if (::GetGUIThreadInfo(::GetWindowThreadProcessId(window, nullptr), &info) && info.hwndFocus) {
        target = info.hwndFocus;
    }
    // lParam holds repeat count 1 and the scan code in bits 16-23; the key-up also sets bit 30
    // (key was down) and bit 31 (released).
    UINT scan = ::MapVirtualKeyA(static_cast<UINT>(virtualKey), 0);
    ::PostMessageA(target, WM_KEYDOWN, virtualKey, 1 | (scan << 16));
    ::PostMessageA(target, WM_KEYUP, virtualKey, 1 | (scan << 16) | (3u << 30));
}

bool IsMessageBox(HWND window) {
    return ::IsWindowVisible(window) && ClassName(window) == "#32770" &&
           ::GetDlgItem(window, 0xFFFF) != nullptr;
}

// processId 0 accepts a message box of any process.
MessageBoxSeen WaitForMessageBox(DWORD timeoutMs, DWORD processId) {
    MessageBoxSeen box;
    box.window = WaitForWindow(
        [processId](HWND w) {
            if (processId) {
                DWORD pid = 0;
                ::GetWindowThreadProcessId(w, &pid);
                if (pid != processId) return false;
            }
            return IsMessageBox(w);
        },
        timeoutMs);
    if (!box.window) return box;
    box.caption = WindowText(box.window);
    box.text = ControlText(box.window, 0xFFFF);
    // Button ids are gathered in child order; BoxAnswerer answers with the first one.
    for (HWND child = ::GetWindow(box.window, GW_CHILD); child;
         child = ::GetWindow(child, GW_HWNDNEXT)) {
        if (ClassName(child) == "Button") box.buttons.push_back(::GetDlgCtrlID(child));
    }
    return box;
}

// True only when the box closes within timeoutMs after the posted command.
bool AnswerMessageBox(const MessageBoxSeen& box, int buttonId, DWORD timeoutMs) {
    if (!box.window) return false;
    // The button's command, as a click sends it to the box.
    ::PostMessageA(box.window, WM_COMMAND, MAKEWPARAM(buttonId, BN_CLICKED),
                   reinterpret_cast<LPARAM>(::GetDlgItem(box.window, buttonId)));
    return WaitForWindowGone(box.window, timeoutMs);
}

namespace {

ScreenPixels CapturePixels(HWND window) {
    ScreenPixels p;
    // A null window captures the whole primary screen.
    RECT r{0, 0, ::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN)};
    if (window) ::GetWindowRect(window, &r);
    const int w = r.right - r.left, h = r.bottom - r.top;
    if (w <= 0 || h <= 0) return p;
    HDC screen = ::GetDC(nullptr);
    HDC memory = ::CreateCompatibleDC(screen);
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof bi.bmiHeader;
    bi.bmiHeader.biWidth = w;
    bi.bmiHeader.biHeight = -h;  // top row first
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HBITMAP dib = ::CreateDIBSection(screen, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (dib) {
        HGDIOBJ old = ::SelectObject(memory, dib);
        if (::BitBlt(memory, 0, 0, w, h, screen, r.left, r.top, SRCCOPY)) {
            ::GdiFlush();
            p.width = w;
            p.height = h;
            p.rgb.resize(static_cast<size_t>(w) * h * 3);
            const auto* px = static_cast<const unsigned char*>(bits);
            // Each DIB pixel is four bytes B, G, R, unused; they become three bytes R, G, B, e.g.
            // 10, 20, 30, 0 turns into 30, 20, 10.
            for (size_t i = 0; i < static_cast<size_t>(w) * h; ++i) {
                p.rgb[i * 3] = px[i * 4 + 2];
                p.rgb[i * 3 + 1] = px[i * 4 + 1];
                p.rgb[i * 3 + 2] = px[i * 4];
            }
        }
        ::SelectObject(memory, old);
        ::DeleteObject(dib);
    }
    ::DeleteDC(memory);
    ::ReleaseDC(nullptr, screen);
    return p;
}

bool CaptureHere(HWND window, const std::string& path) {
    const ScreenPixels p = CapturePixels(window);
    return !p.rgb.empty() && WritePng(path, p.width, p.height, p.rgb);
}

// A capture to run on the thread that owns the window.
struct CaptureRequest {
    HWND window;
    std::string path;
    bool ok = false;
};

// Registered once per process, so the sender and the hook compare against the same message number.
UINT CaptureMessage() {
    static const UINT message = ::RegisterWindowMessageA("ts770.gui_harness.capture");
    return message;
}

// The hook runs on the window's thread before its window procedure, and passes every message on.
LRESULT CALLBACK CaptureHook(int code, WPARAM wParam, LPARAM lParam) {
    const auto* sent = reinterpret_cast<const CWPSTRUCT*>(lParam);
    if (code == HC_ACTION && sent->message == CaptureMessage()) {
        auto* request = reinterpret_cast<CaptureRequest*>(sent->lParam);
        request->ok = CaptureHere(request->window, request->path);
    }
    return ::CallNextHookEx(nullptr, code, wParam, lParam);
}

// The thread of this process whose windows the picture shows, if not this one.
DWORD OtherUiThreadOf(HWND window) {
    HWND owner = window ? window : ::GetForegroundWindow();
    DWORD process = 0;
    const DWORD thread = owner ? ::GetWindowThreadProcessId(owner, &process) : 0;
    // 0 when the window is another process's, belongs to this thread, or there is no window.
    if (process != ::GetCurrentProcessId() || thread == ::GetCurrentThreadId()) return 0;
    return thread;
}

}  // namespace

bool SaveScreenshot(HWND window, const std::string& path) {
    // Xlib (1.8) can deadlock two threads of one process when an X error reaches one while
    // the other waits for the screen's pixels. The capture therefore runs on the thread
    // that owns the window, the one that talks to the X server for it, through a hook
    // for a message sent there.
    const DWORD thread = OtherUiThreadOf(window);
    if (thread == 0) return CaptureHere(window, path);
    // The hook is installed for that one thread only and removed right after the send.
    HHOOK hook = ::SetWindowsHookExA(WH_CALLWNDPROC, CaptureHook, nullptr, thread);
    if (!hook) return false;
    // Kept on the heap rather than the stack because the hook may still write to it after a
    // timeout.
    auto* request = new CaptureRequest{window, path};
    HWND target = window ? window : ::GetForegroundWindow();
    DWORD_PTR ignored = 0;
    const bool answered =
        ::SendMessageTimeoutA(target, CaptureMessage(), 0, reinterpret_cast<LPARAM>(request),
                              SMTO_NORMAL, 30000, &ignored) != 0;
    ::UnhookWindowsHookEx(hook);
    if (!answered) return false;  // the request stays: the message may still arrive
    const bool ok = request->ok;
    delete request;
    return ok;
}

// Counts exact RGB triples; a trailing partial triple is ignored.
size_t ScreenPixels::CountOf(COLORREF colour) const {
    size_t n = 0;
    for (size_t i = 0; i + 2 < rgb.size(); i += 3)
        n += rgb[i] == GetRValue(colour) && rgb[i + 1] == GetGValue(colour) &&
             rgb[i + 2] == GetBValue(colour);
    return n;
}

ScreenPixels CaptureScreenPixels(HWND window) {
    // Only for another process's window: a capture of this one's would have to run on
    // its own thread (see SaveScreenshot).
    return CapturePixels(window);
}

// CreateDirectoryA's failure on an existing folder is ignored; the name is joined with a
// backslash.
std::string ArtifactPath(const std::string& fileName) {
    const char* dir = std::getenv("TS770_ARTIFACTS");
    std::string folder = dir && *dir ? dir : ".";
    ::CreateDirectoryA(folder.c_str(), nullptr);
    return folder + "\\" + fileName;
}

}  // namespace gui
