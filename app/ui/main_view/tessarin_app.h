#pragma once
// CTessarinApp: the application object of Tessarin770. Start-up shows the splash
// screen on its own thread while the data model opens the instrument.

#include <memory>
#include <string>

#include "app_info.h"
#include "framework.h"
#include "help_target.h"

class CHistogram;
class CSingleDocTemplate;
class CSplashThread;
class RecentFileList;
class WindowsDiscoveryUi;
class WindowsControlHost;
class LibraryInstrumentApi;

class CTessarinApp : public CWinApp, public CHelpTarget {
  public:
    CTessarinApp();
    ~CTessarinApp() override;

    BOOL InitInstance() override;
    int ExitInstance() override;

    BOOL OnIdle(LONG count) override;

    // Status line of the splash screen while it exists; afterwards nothing.
    void SetSplashStatus(const std::string& text);

    // Help requests of every window go to HTML Help (CAppInfo).
    void WinHelp(DWORD_PTR data, UINT command) override { m_info.WinHelp(data, command); }
    // About box, help and maker services, and the texts they show.
    CAppInfo& Info() { return m_info; }

    // The document, frame and view (tessarin_app_shell.cpp).
    CSingleDocTemplate* DocTemplate() const { return m_docTemplate.get(); }
    // A file named on the command line or dropped on the window (full path): opened,
    // or, when it cannot be, a message and the data as they were (an empty document at
    // start-up).
    bool OpenDroppedFile(const std::string& path);
    void AddToRecentFileList(const std::string& path) override;
    // Opens recent-file entry index (0 newest).
    void OpenRecentFile(size_t index);
    size_t RecentFileCount() const;

    // How long start-up waits for the splash window before it goes on without it,
    // and for the splash thread to end after closing it.
    static constexpr DWORD kSplashWaitMs = 5000;

  private:
    bool StartSplash(const std::string& versionText);
    void CloseSplash();
    // Steps of the start-up after the splash: template, command line, dropped files.
    bool CreateMainWindow(const std::string& versionText);
    std::unique_ptr<CHistogram> MakeModel(const std::string& versionText);
    void UpdateRecentFileMenu();

    // The splash thread while start-up runs; none afterwards.
    std::unique_ptr<CSplashThread> m_pSplashThread;
    std::unique_ptr<WindowsDiscoveryUi> m_discoveryUi;
    std::unique_ptr<WindowsControlHost> m_controlHost;
    std::unique_ptr<LibraryInstrumentApi> m_instrumentApi;
    std::unique_ptr<RecentFileList> m_recentFiles;
    std::unique_ptr<CSingleDocTemplate> m_docTemplate;
    bool m_comInitialised = false;
    CAppInfo m_info;
};

CTessarinApp* TessarinApp();
