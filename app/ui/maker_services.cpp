#include "maker_services.h"

#include "app_info.h"
#include "model_services.h"
#include "profile_store.h"
#include "support_request.h"
#include "swurq.h"
#include "update_url.h"

namespace {

// The profile may name another update server ("Settings" / "UpdateServer"); the
// update module accepts only what is safe to ask.
std::string UpdateServer() {
    ProfileStore* profile = DefaultModelServices().profile;
    const std::string chosen =
        profile ? profile->GetProfileString("Settings", "UpdateServer", "") : std::string();
    return update::ChooseUpdateServer(chosen);
}

}  // namespace

void PlugMakerServices(CAppInfo& info) {
    info.runUpdateCheck = [](const UpdateCheckInputs& inputs, CWnd* mainWindow) {
        CSwurq dialog(inputs.productCode, inputs.serialNumber, inputs.version, mainWindow,
                      UpdateServer());
        dialog.DoModal();
    };
    info.runSupportRequest = [](const std::string& supportText) {
        CWinApp* app = AfxGetApp();
        CSupportRequest dialog(supportText, app ? app->m_pMainWnd : nullptr);
        dialog.DoModal();
    };
}
