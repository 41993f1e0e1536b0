#pragma once
// A message box with the application's title whose Help button (shown when a help
// context is given) asks the application's help for that context. Usable from any
// window; the owner may be null (a CWnd converts to its HWND).

#include <windows.h>

#include <string>

// Returns the button pressed (IDOK, IDCANCEL, ...), or 0 when no box could be shown.
int MessageBoxWithHelp(HWND owner, const std::string& text, UINT style, DWORD helpContext);
