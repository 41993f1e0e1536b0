/*
 * Sends the program's help requests to HTML Help with the file path set by SetModulePath, which
 * has to run before any request. Each request first checks that the file is there and otherwise
 * reports through the report callback or a message box; ContextHelpMode runs its own message loop
 * until a click and then shows the main window's topic.
 */
#include "app_help.h"
#include "app_object.h"
#include "help_mapping.h"

void CAppHelp::SetModulePath(const std::string& modulePath) {
    m_helpFile = ::HelpFilePath(modulePath);
}

bool CAppHelp::HelpFileExists() {
    DWORD attributes = ::GetFileAttributesA(m_helpFile.c_str());
    // A directory with the help file's name counts as missing.
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

void CAppHelp::Report(const std::string& text) {
    if (report) {
        report(text);
    } else {
        AfxMessageBox(text, MB_OK | MB_ICONINFORMATION);
    }
}

void CAppHelp::WinHelp(HWND caller, DWORD_PTR data, UINT command) {
    HtmlHelpCall call = MapWinHelp(data, command);
    // A WinHelp command for which MapWinHelp has no HTML Help call is dropped without a message.
    if (!call.call) return;
    // Asking HTML Help for a file that is not there would only show its own error page
    // (or nothing at all): say what is missing instead.
    if (!HelpFileExists()) {
        Report("The help file cannot be found:\n" + m_helpFile);
        return;
    }
    // The returned window is kept for HelpWindow even when it is null.
    m_helpWindow = m_html.Call(caller, m_helpFile, call.command, call.data);
    if (!m_helpWindow) Report("Failed to launch help.");
}

void CAppHelp::Search(HWND caller) {
    if (!HelpFileExists()) {
        Report("The help file cannot be found:\n" + m_helpFile);
        return;
    }
    m_helpWindow = m_html.ShowSearch(caller, m_helpFile);
    if (!m_helpWindow) Report("Failed to launch help.");
}

void CAppHelp::HelpForMainWindow(HWND mainWindow, UINT mainResourceId) {
    // The topic is kHelpBaseResource plus the main window's resource id, sent as a context
    // request.
    WinHelp(mainWindow, kHelpBaseResource + mainResourceId, kHelpContext);
}

void CAppHelp::ContextHelpMode(HWND mainWindow, UINT mainResourceId) {
    if (!mainWindow) return;
    // A small modal loop while the mouse is captured: the help cursor until a click.
    ::SetCapture(mainWindow);
    ::SetCursor(::LoadCursorA(nullptr, IDC_HELP));
    bool chosen = false;
    MSG msg{};
    // The loop also ends when the capture is taken away or GetMessage returns 0 on WM_QUIT or -1
    // on an error.
    while (::GetCapture() == mainWindow && ::GetMessageA(&msg, nullptr, 0, 0) > 0) {
        if (msg.message == WM_LBUTTONDOWN || msg.message == WM_NCLBUTTONDOWN) {
            chosen = true;
            break;
        }
        if (msg.message == WM_RBUTTONDOWN || msg.message == WM_NCRBUTTONDOWN ||
            (msg.message == WM_KEYDOWN && msg.wParam == VK_ESCAPE)) {
            break;
        }
        if (msg.message == WM_MOUSEMOVE || msg.message == WM_SETCURSOR) {
            ::SetCursor(::LoadCursorA(nullptr, IDC_HELP));
            continue;
        }
        // Other key messages are swallowed, so keystrokes reach no window while the user picks.
        if (msg.message >= WM_KEYFIRST && msg.message <= WM_KEYLAST) continue;
        ::TranslateMessage(&msg);
        ::DispatchMessageA(&msg);
    }
    // A WM_QUIT consumed by this loop is posted again so the outer message loop still ends the
    // program.
    if (msg.message == WM_QUIT) ::PostQuitMessage(static_cast<int>(msg.wParam));
    if (::GetCapture() == mainWindow) ::ReleaseCapture();
    // A click anywhere shows the main window's topic; the clicked window itself is not used.
    if (chosen) HelpForMainWindow(mainWindow, mainResourceId);
}
