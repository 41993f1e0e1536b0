#pragma once
// Inside the framework only: a message handler runs under a guard, so that an
// exception it throws ends that one action with a message instead of unwinding
// through the system's window code (which ends the program).

#include <windows.h>

class CWnd;

// wnd->OnMessage(msg, wParam, lParam, result); an exception counts as a handled
// message with result 0 and is reported to the user once (a failure inside the
// report's own box is not reported again).
bool GuardedOnMessage(CWnd* wnd, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result);
