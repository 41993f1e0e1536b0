/*
 * Synthesizes real mouse and keyboard events through SendInput and runs the calling thread's
 * message queue. MoveTo converts a screen pixel to the normalized absolute scale. Each button or
 * key call sends a single press or a single release, so callers pair them themselves. PumpUntil
 * alternates dispatching queued messages with testing the caller's condition, sleeping only until
 * new input arrives or 50 ms pass.
 */
#include "mouse_input.h"

#include <algorithm>

namespace input {
namespace {

// dx and dy only count with MOVE flags, so button events leave them at zero.
void SendMouse(DWORD flags, LONG x = 0, LONG y = 0) {
    INPUT in{};
    in.type = INPUT_MOUSE;
    in.mi.dwFlags = flags;
    in.mi.dx = x;
    in.mi.dy = y;
    ::SendInput(1, &in, sizeof in);
}

}  // namespace

void MoveTo(POINT screen) {
    // Absolute positions are given on a 0..65535 scale of the primary screen.
    const int w = ::GetSystemMetrics(SM_CXSCREEN);
    const int h = ::GetSystemMetrics(SM_CYSCREEN);
    // Pixel 0 maps to 0 and the last pixel w-1 maps to 65535: for w = 1920, (1919 * 65535 + 960) /
    // 1919 = 65535.
    SendMouse(MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE, (screen.x * 65535 + w / 2) / (w - 1),
              (screen.y * 65535 + h / 2) / (h - 1));
}

void LeftDown() {
    SendMouse(MOUSEEVENTF_LEFTDOWN);
}
void LeftUp() {
    SendMouse(MOUSEEVENTF_LEFTUP);
}
void RightDown() {
    SendMouse(MOUSEEVENTF_RIGHTDOWN);
}
void RightUp() {
    SendMouse(MOUSEEVENTF_RIGHTUP);
}

void Key(WORD virtualKey, bool down) {
    INPUT in{};
    in.type = INPUT_KEYBOARD;
    in.ki.wVk = virtualKey;
    in.ki.dwFlags = down ? 0 : KEYEVENTF_KEYUP;
    ::SendInput(1, &in, sizeof in);
}

void PumpPending() {
    MSG msg;
    while (::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        ::TranslateMessage(&msg);
        ::DispatchMessageA(&msg);
    }
}

// The condition is tested after each pump and before the timeout check, so a condition that
// already holds returns true even with a timeout of 0.
bool PumpUntil(const std::function<bool()>& done, DWORD timeoutMs) {
    const DWORD start = ::GetTickCount();
    for (;;) {
        PumpPending();
        if (done()) return true;
        // Unsigned subtraction keeps the elapsed time right across a GetTickCount wraparound.
        const DWORD spent = ::GetTickCount() - start;
        if (spent >= timeoutMs) return false;
        // Wakes at the next message; the bound lets conditions without one be seen too.
        ::MsgWaitForMultipleObjects(0, nullptr, FALSE, std::min<DWORD>(timeoutMs - spent, 50),
                                    QS_ALLINPUT);
    }
}

}  // namespace input
