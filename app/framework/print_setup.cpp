// The application's printer: File > Print Setup, and the device settings that the
// print dialog, direct printing and the print preview share (print_loop.cpp).
#include <windows.h>
// (needs windows.h first)
#include <commdlg.h>

#include "app_object.h"
#include "wnd.h"

void CWinApp::KeepPrinterSettings(HGLOBAL devMode, HGLOBAL devNames) {
    if (m_hDevMode != nullptr && m_hDevMode != devMode) ::GlobalFree(m_hDevMode);
    if (m_hDevNames != nullptr && m_hDevNames != devNames) ::GlobalFree(m_hDevNames);
    m_hDevMode = devMode;
    m_hDevNames = devNames;
}

void CWinApp::OnFilePrintSetup() {
    PRINTDLGA pd{};
    pd.lStructSize = sizeof pd;
    pd.hwndOwner = m_pMainWnd != nullptr ? m_pMainWnd->m_hWnd : nullptr;
    pd.Flags = PD_PRINTSETUP;
    pd.hDevMode = m_hDevMode;
    pd.hDevNames = m_hDevNames;
    ::PrintDlgA(&pd);
    // OK or Cancel: the dialog may have replaced the handles it was given.
    KeepPrinterSettings(pd.hDevMode, pd.hDevNames);
}

HDC CWinApp::CreatePrinterDC() const {
    if (m_hDevNames == nullptr) return nullptr;
    const auto* names = static_cast<const DEVNAMES*>(::GlobalLock(m_hDevNames));
    if (names == nullptr) return nullptr;
    const char* base = reinterpret_cast<const char*>(names);
    const DEVMODEA* mode =
        m_hDevMode != nullptr ? static_cast<const DEVMODEA*>(::GlobalLock(m_hDevMode)) : nullptr;
    HDC dc = ::CreateDCA(base + names->wDriverOffset, base + names->wDeviceOffset, nullptr, mode);
    if (mode != nullptr) ::GlobalUnlock(m_hDevMode);
    ::GlobalUnlock(m_hDevNames);
    return dc;
}
