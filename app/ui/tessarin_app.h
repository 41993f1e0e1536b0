#pragma once
// CTessarinApp: the application object of Tessarin770. Start-up shows the splash
// screen on its own thread while the data model opens the instrument.

#include <memory>
#include <string>

#include "app_info.h"
#include "framework.h"
#include "help_target.h"

class CHistogram;
class CSplashThread;
class WindowsDiscoveryUi;

class CTessarinApp : public CWinApp, public CHelpTarget {
  public:
    CTessarinApp();
    ~CTessarinApp() override;

    BOOL InitInstance() override;
    int ExitInstance() override;

    // Status line of the splash screen while it exists; afterwards nothing.
    void SetSplashStatus(const std::string& text);

    // Help requests of every window go to HTML Help (CAppInfo).
    void WinHelp(DWORD_PTR data, UINT command) override { m_info.WinHelp(data, command); }
    // About box, help and maker services, and the texts they show.
    CAppInfo& Info() { return m_info; }

    // How long start-up waits for the splash window before it goes on without it,
    // and for the splash thread to end after closing it.
    static constexpr DWORD kSplashWaitMs = 5000;

  private:
    bool StartSplash(const std::string& versionText);
    void CloseSplash();

    // The splash thread while start-up runs; none afterwards.
    std::unique_ptr<CSplashThread> m_pSplashThread;
    std::unique_ptr<WindowsDiscoveryUi> m_discoveryUi;
    std::unique_ptr<CHistogram> m_model;
    bool m_comInitialised = false;
    CAppInfo m_info;
};

CTessarinApp* TessarinApp();
