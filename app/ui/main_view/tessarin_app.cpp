#include "tessarin_app.h"

#include <objbase.h>

#include "control_host_win.h"
#include "discovery_ui_win.h"
#include "doc_template.h"
#include "histogram.h"
#include "library_instrument_api.h"
#include "maker_services.h"
#include "model_discovery.h"
#include "model_services.h"
#include "process_globals.h"
#include "recent_file_list.h"
#include "resource.h"
#include "splash_thread.h"
#include "version_info.h"

CTessarinApp::CTessarinApp() {
    RegisterAppInfoCommands(
        m_info, [this](UINT id, std::function<void()> run) { AddCommand(id, std::move(run)); },
        [this](UINT id, std::function<void(CCmdUI&)> update) { AddUpdate(id, std::move(update)); });
    PlugMakerServices(m_info);
}

CTessarinApp::~CTessarinApp() = default;

CTessarinApp* TessarinApp() {
    // dynamic_cast: test hosts run the program's windows under an application of their own.
    return dynamic_cast<CTessarinApp*>(AfxGetApp());
}

void CTessarinApp::SetSplashStatus(const std::string& text) {
    if (m_pSplashThread) m_pSplashThread->SetStatusText(text);
}

bool CTessarinApp::StartSplash(const std::string& versionText) {
    m_pSplashThread.reset(AfxBeginThread<CSplashThread>(THREAD_PRIORITY_NORMAL, CREATE_SUSPENDED));
    if (!m_pSplashThread) {
        AfxMessageBox("Failed to create splash screen", MB_OK | MB_ICONSTOP);
        return false;
    }
    m_pSplashThread->SetBitmapId(IDB_SPLASH);
    m_pSplashThread->ResumeThread();
    // The window appears on the splash thread; wait for it a bounded time only. Without
    // it start-up goes on, and the texts are dropped.
    if (m_pSplashThread->WaitForWindow(kSplashWaitMs)) {
        m_pSplashThread->SetVersionText("Software version " + versionText);
    }
    return true;
}

void CTessarinApp::CloseSplash() {
    if (!m_pSplashThread) return;
    m_pSplashThread->Close();
    // Release the thread object once its thread has ended; a thread that does not end
    // keeps its object (never free what a live thread uses).
    if (m_pSplashThread->WaitForEnd(kSplashWaitMs)) {
        m_pSplashThread.reset();
    } else {
        m_pSplashThread.release();  // deliberately kept: its thread still runs
    }
}

BOOL CTessarinApp::InitInstance() {
    m_comInitialised = SUCCEEDED(::CoInitialize(nullptr));

    CVersionInfo version(reinterpret_cast<HINSTANCE__*>(::GetModuleHandleA(nullptr)));
    std::string versionText = version.GetVersionText();

    if (!StartSplash(versionText)) return FALSE;
    SetSplashStatus("Opening the device...");

    // The document's data model loads the settings and opens the instrument, reporting
    // on the splash; then the main window appears.
    if (!CreateMainWindow(versionText)) {
        CloseSplash();
        return FALSE;
    }
    CloseSplash();
    // The texts of the About box, the support request and the update check (after the
    // model has opened the device).
    m_info.BuildTexts();
    return TRUE;
}

int CTessarinApp::ExitInstance() {
    CloseSplash();
    m_docTemplate.reset();  // view, frame, then the document (which closes the instrument)
    if (CurrentDeviceIndex >= 0 && m_instrumentApi) m_instrumentApi->CloseDevice();
    SetModelDiscoveryUi(nullptr);
    m_discoveryUi.reset();
    if (m_comInitialised) ::CoUninitialize();
    m_comInitialised = false;
    return CWinApp::ExitInstance();
}
