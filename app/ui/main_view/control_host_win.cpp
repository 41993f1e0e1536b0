/*
 * Routes the model's instrument-control failures and messages onto Windows. A failure taken as
 * instrument loss is not reported. Other failures go to the shared reporter with the current
 * device index.
 */
#include "control_host_win.h"

#include "device_discovery.h"
#include "framework.h"
#include "library_instrument_api.h"
#include "process_globals.h"

void WindowsControlHost::ReportApiError(int code) {
    if (TakeInstrumentLoss(code)) return;
    ::ReportApiError(ProgramInstrumentApi(), m_ui, CurrentDeviceIndex, code);
}

void WindowsControlHost::ShowMessage(const std::string& text) {
    AfxMessageBox(text);
}

bool WindowsControlHost::AskOkCancel(const std::string& text) {
    return AfxMessageBox(text, MB_OKCANCEL) == IDOK;
}
