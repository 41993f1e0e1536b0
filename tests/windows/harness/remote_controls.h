#pragma once
// Reads controls of another process's windows whose messages carry pointers (status
// bar panes, tool-bar buttons): the buffers live in the other process.

#include <windows.h>

#include <string>
#include <vector>

namespace gui {

// Text of pane index of a status bar of any process.
std::string StatusPaneText(HWND bar, int index);
// Command ids of a tool bar's buttons in order (0 for a plain gap).
std::vector<int> ToolBarIds(HWND bar);
// The screen rectangle of the tool-bar button of command id; empty when none.
RECT ToolBarButtonScreenRect(HWND bar, int id);
// The first child (any depth) of this class name; null when none.
HWND FindChildOfClass(HWND parent, const std::string& className);
// The first child (any depth) with this control id; null when none.
HWND FindChildWithId(HWND parent, int id);

}  // namespace gui
