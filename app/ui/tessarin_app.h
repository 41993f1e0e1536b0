#pragma once
// CTessarinApp: the application object of Tessarin770. Start-up shows the splash
// screen on its own thread while the data model opens the instrument.

#include <memory>
#include <string>

#include "framework.h"

class CHistogram;
class CSplashThread;
class WindowsDiscoveryUi;

class CTessarinApp : public CWinApp {
  public:
    CTessarinApp();
    ~CTessarinApp() override;

    BOOL InitInstance() override;
    int ExitInstance() override;

    // Status line of the splash screen while it exists; afterwards nothing.
    void SetSplashStatus(const std::string& text);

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
};

CTessarinApp* TessarinApp();
