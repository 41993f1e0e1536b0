#pragma once
// Starts the program TS770_PROGRAM names as a user would: its quoted path as the command
// line. For the GUI tests that drive the real Tessarin770.

#include <gtest/gtest.h>
#include <windows.h>

#include <cstdlib>
#include <string>

namespace gui {

// Fatal test failure when the variable is unset or the program does not start (wrap the
// call in ASSERT_NO_FATAL_FAILURE). The caller closes pi's handles.
inline void StartProgramUnderTest(PROCESS_INFORMATION* pi, const std::string& arguments = "") {
    const char* program = std::getenv("TS770_PROGRAM");
    ASSERT_NE(program, nullptr) << "TS770_PROGRAM names the program to start";
    STARTUPINFOA si{};
    si.cb = sizeof si;
    std::string commandLine = std::string("\"") + program + "\"";
    if (!arguments.empty()) commandLine += " " + arguments;
    ASSERT_TRUE(::CreateProcessA(program, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                                 nullptr, &si, pi));
}

// The program's splash window: visible, of its process, 605 pixels wide.
inline bool IsProgramSplash(HWND window, DWORD processId) {
    DWORD pid = 0;
    ::GetWindowThreadProcessId(window, &pid);
    RECT r{};
    ::GetWindowRect(window, &r);
    return pid == processId && ::IsWindowVisible(window) && r.right - r.left == 605;
}

}  // namespace gui
