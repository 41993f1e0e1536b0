/*
 * Carries the discovery's calls to the user onto Windows. Splash text goes to the function given
 * at construction. Message boxes turn each BoxKind into a MessageBox style and the button pressed
 * back into a BoxAnswer. Pauses block the calling thread with Sleep. Each firmware update offer
 * owns a fresh CModfwUpdate dialog.
 */
#include "discovery_ui_win.h"

#include "framework.h"
#include "modfw_update.h"

namespace {

// One CModfwUpdate per open: its own check decides, and it is shown modally when
// that check asks for an update.
class ModfwUpdateOffer : public FirmwareUpdateOffer {
  public:
    int IsUpdateNeeded() override { return m_dialog.IsUpdateNeeded(); }
    void ShowDialog() override { m_dialog.DoModal(); }

  private:
    CModfwUpdate m_dialog;
};

}  // namespace

void WindowsDiscoveryUi::SetSplashStatus(const std::string& text) {
    if (m_splashStatus) m_splashStatus(text);
}

BoxAnswer WindowsDiscoveryUi::ShowMessage(const std::string& text, BoxKind kind) {
    // MB_OK stays in place for a kind that matches no case below.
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
    // The box is modal, so this call returns only once the user has pressed a button.
    int answer = AfxMessageBox(text, type);
    if (answer == IDRETRY) return BoxAnswer::Retry;
    if (answer == IDOK) return BoxAnswer::Ok;
    // Any answer other than Retry or OK counts as Cancel, including the close box or an unexpected
    // code.
    return BoxAnswer::Cancel;
}

void WindowsDiscoveryUi::Pause(int milliseconds) {
    ::Sleep(static_cast<DWORD>(milliseconds));
}

std::unique_ptr<FirmwareUpdateOffer> WindowsDiscoveryUi::MakeFirmwareUpdateOffer() {
    return std::make_unique<ModfwUpdateOffer>();
}
