#pragma once
// CWinApp: the application object (one per program, a global of the program).
//
// AfxWinMain, called from the program's WinMain, initialises the common controls and
// the rich-edit control once, then runs InitInstance; when that returns TRUE the
// message loop runs (with OnIdle between messages) until the main window is gone.
// The application is the last command target of the routing (cmd_target.h). The user
// profile is not kept here: the program's profile store does that (app/core).

#include <windows.h>

#include <string>

#include "win_thread.h"

// String-table entry of the application title.
constexpr UINT AFX_IDS_APP_TITLE = 0xE000;

class CWinApp : public CWinThread {
  public:
    // title: the application title; null takes string-table entry AFX_IDS_APP_TITLE.
    explicit CWinApp(const char* title = nullptr);
    ~CWinApp() override;

    // Called once on the main thread after the common controls are ready; FALSE ends the program.
    BOOL InitInstance() override { return TRUE; }
    // Called while the message queue is empty; return TRUE to be called again. The
    // base runs the main window's idle update handlers (tool bar, status panes) once.
    virtual BOOL OnIdle(LONG count);
    int Run() override;
    // A file opened or saved by the user; a program with a recent-file list keeps it.
    virtual void AddToRecentFileList(const std::string& /*path*/) {}

    // The printer and paper the user chose (Print Setup, or the last print dialog);
    // both null until then, when the system's default printer serves. Owned here.
    HGLOBAL m_hDevMode = nullptr;
    HGLOBAL m_hDevNames = nullptr;
    // File > Print Setup (command 57606): the system's print-setup dialog on the
    // chosen printer; what the user picks there serves every later print and preview.
    void OnFilePrintSetup();
    // Takes the printer settings a print dialog handed back (the replaced ones go).
    void KeepPrinterSettings(HGLOBAL devMode, HGLOBAL devNames);
    // A device context of the chosen printer and paper; null when none was chosen or
    // the printer is gone.
    HDC CreatePrinterDC() const;

    std::string m_appTitle;
    const char* m_pszAppName = "";
    HINSTANCE m_hInstance = nullptr;
    LPSTR m_lpCmdLine = nullptr;
    int m_nCmdShow = SW_SHOWNORMAL;

  private:
    friend int AfxWinMain(HINSTANCE, LPSTR, int);
};

CWinApp* AfxGetApp();

// Program entry for WinMain: initialisation, InitInstance, message loop, ExitInstance.
int AfxWinMain(HINSTANCE instance, LPSTR cmdLine, int cmdShow);

// Common controls and rich edit, once per process (AfxWinMain calls it; tests may too).
void AfxInitControls();

// Message box owned by the active window of the program, titled with the application
// title; returns the button pressed.
int AfxMessageBox(const std::string& text, UINT type = MB_OK, UINT helpId = 0);

// A text of the program's string table ("" when missing).
std::string AfxLoadString(UINT id);
