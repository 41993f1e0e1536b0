#include "control_host_win.h"

#include "device_discovery.h"
#include "framework.h"
#include "process_globals.h"

void WindowsControlHost::ReportApiError(int code) {
    if (code < 0 && m_takeFailure && m_takeFailure(code)) return;
    ::ReportApiError(m_ui, CurrentDeviceIndex, code);
}

void WindowsControlHost::ShowMessage(const std::string& text) {
    AfxMessageBox(text);
}

bool WindowsControlHost::AskOkCancel(const std::string& text) {
    return AfxMessageBox(text, MB_OKCANCEL) == IDOK;
}
