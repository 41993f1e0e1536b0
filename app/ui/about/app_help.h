#pragma once
// The program's help: help requests in WinHelp terms go to HTML Help with the help
// file beside the program; F1, context help and the full-text search. Without a help
// file (or without HTML Help) the user gets a message and the program goes on.

#include <windows.h>

#include <functional>
#include <string>

#include "html_help.h"

class CAppHelp {
  public:
    // The help file follows the program's path (".chm" in place of the extension).
    void SetModulePath(const std::string& modulePath);
    const std::string& HelpFilePath() const { return m_helpFile; }

    // caller: the window HTML Help belongs to (the main window).
    void WinHelp(HWND caller, DWORD_PTR data, UINT command);
    // The full-text search page.
    void Search(HWND caller);
    // F1: the topic of the main window. Shift+F1: the next click picks the window
    // whose topic is shown (Escape or a right click cancels).
    void HelpForMainWindow(HWND mainWindow, UINT mainResourceId);
    void ContextHelpMode(HWND mainWindow, UINT mainResourceId);

    // How a failure reaches the user; the default is a message box. Tests replace it.
    std::function<void(const std::string&)> report;

    // The window the last HTML Help call returned.
    HWND HelpWindow() const { return m_helpWindow; }

  private:
    bool HelpFileExists();
    void Report(const std::string& text);

    std::string m_helpFile;
    HtmlHelpLink m_html;
    HWND m_helpWindow = nullptr;
};
