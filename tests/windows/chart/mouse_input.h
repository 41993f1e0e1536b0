#pragma once
// Real mouse and key input (SendInput) for the GUI tests, and a message pump that waits
// for a condition instead of sleeping.
#include <windows.h>

#include <functional>

namespace input {

void MoveTo(POINT screen);
void LeftDown();
void LeftUp();
void RightDown();
void RightUp();
void Key(WORD virtualKey, bool down);
// Dispatches this thread's messages until done() holds; false after timeoutMs.
bool PumpUntil(const std::function<bool()>& done, DWORD timeoutMs = 5000);
// Dispatches what is queued now and the paints it causes.
void PumpPending();

}  // namespace input
