#include "discovery_ui_win.h"

#include "framework.h"

void WindowsDiscoveryUi::SetSplashStatus(const std::string& text) {
    if (m_splashStatus) m_splashStatus(text);
}

BoxAnswer WindowsDiscoveryUi::ShowMessage(const std::string& text, BoxKind kind) {
    UINT type = MB_OK;
    switch (kind) {
        case BoxKind::Ok:
            type = MB_OK;
            break;
        case BoxKind::OkExclamation:
            type = MB_OK | MB_ICONEXCLAMATION;
            break;
        case BoxKind::OkCancel:
            type = MB_OKCANCEL;
            break;
        case BoxKind::RetryCancelExclamation:
            type = MB_RETRYCANCEL | MB_ICONEXCLAMATION;
            break;
    }
    int answer = AfxMessageBox(text, type);
    if (answer == IDRETRY) return BoxAnswer::Retry;
    if (answer == IDOK) return BoxAnswer::Ok;
    return BoxAnswer::Cancel;
}

void WindowsDiscoveryUi::Pause(int milliseconds) {
    ::Sleep(static_cast<DWORD>(milliseconds));
}
