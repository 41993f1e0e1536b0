#include <atomic>
#include <vector>

#include "device_discovery.h"
#include "instrument_api.h"
#include "ts770lib.h"

namespace {
// Set while a box of ReportApiError is open (any thread may report).
std::atomic<bool> g_errorBoxOpen{false};
}  // namespace

std::string ErrorName(InstrumentApi& api, int code) {
    char name[kErrorNameBytes + 1] = {};
    if (api.GetErrorString(name, code) != TS770_ERROR_NONE) return "TS770_ERROR_UNKNOWN";
    name[kErrorNameBytes] = '\0';
    return name;
}

std::string GetDebugInfoText(InstrumentApi& api, int deviceIndex) {
    std::vector<char> text(kDebugInfoBytes + 1, '\0');
    // A refused call (no device yet, for instance) leaves no text rather than garbage.
    if (api.GetDebugInfoAt(deviceIndex, text.data()) != TS770_ERROR_NONE) return {};
    text[kDebugInfoBytes] = '\0';
    return text.data();
}

void ReportApiError(InstrumentApi& api, DiscoveryUi& ui, int deviceIndex, int code) {
    if (code >= 0) return;
    if (g_errorBoxOpen.exchange(true)) return;  // one box at a time
    std::string text = ErrorName(api, code) +
                       "\n\nClick OK for debug details or Cancel to close this message box.";
    if (ui.ShowMessage(text, BoxKind::OkCancel) == BoxAnswer::Ok) {
        ui.ShowMessage(GetDebugInfoText(api, deviceIndex) +
                           "\n\nYou can copy this information to the clipboard with Ctrl+C.",
                       BoxKind::Ok);
    }
    g_errorBoxOpen = false;
}
