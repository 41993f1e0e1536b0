/*
 * Runs the firmware-update dialog shell. Its log text lives in m_logText. LogPrintf and AppendLog
 * add to it, ShowLog rewrites the whole rich edit with CR LF line ends and scrolls by the lines
 * added, and PumpMessages keeps the window responsive. OnOK and OnCancel both pass through
 * MayClose, which may store the do-not-ask choice in the profile.
 */
#include "modfw_update.h"

#include <cstdarg>

#include "model_services.h"
#include "profile_store.h"
#include "resource.h"

namespace {

constexpr int kPumpedPerLogLine = 10;

// Hidden until an update procedure exists: the acceptance box and its label, the
// do-not-ask box and its label, the Start Update button.
constexpr int kHiddenControls[] = {IDC_MODFW_ACCEPT_RISKS, IDC_MODFW_ACCEPT_LABEL,
                                   IDC_MODFW_DO_NOT_ASK, IDC_MODFW_DO_NOT_ASK_LABEL,
                                   IDC_MODFW_START_UPDATE};

// The rich edit keeps paragraphs; line feeds alone become its line ends.
std::string WithCrLf(const std::string& text) {
    std::string out;
    out.reserve(text.size() + text.size() / 16);
    for (size_t i = 0; i < text.size(); ++i) {
        // A lone \n gets a \r before it, and an existing \r\n is left alone. For example,
        // "a\nb\r\nc" becomes "a\r\nb\r\nc".
        if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) out += '\r';
        out += text[i];
    }
    return out;
}

}  // namespace

CModfwUpdate::CModfwUpdate(CWnd* parent, ProfileStore* profile)
    : CDialog(IDD_MODFW_UPDATE, parent),
      m_profile(profile != nullptr ? profile : DefaultModelServices().profile) {
    AddCommand(IDC_MODFW_START_UPDATE, [this] { OnStartUpdate(); });
    AddCommand(IDC_MODFW_ACCEPT_RISKS, [this] { OnAcceptRisks(); });
}

int CModfwUpdate::IsUpdateNeeded() const {
    return service::IsUpdateNeeded();
}

void CModfwUpdate::DoDataExchange(CDataExchange* dx) {
    CDialog::DoDataExchange(dx);
    DDX_Control(dx, IDC_MODFW_PROGRESS, m_progress);
    DDX_Control(dx, IDC_MODFW_LOG, m_log);
}

BOOL CModfwUpdate::OnInitDialog() {
    CDialog::OnInitDialog();
    for (int id : kHiddenControls) {
        if (CWnd* control = GetDlgItem(id)) control->ShowWindow(SW_HIDE);
    }
    SetDlgItemText(IDC_MODFW_WARNING, "Checking Firmware versions...");
    return TRUE;
}

void CModfwUpdate::OnStartUpdate() {
    // This program has no update procedure.
}

void CModfwUpdate::OnAcceptRisks() {
    CWnd* start = GetDlgItem(IDC_MODFW_START_UPDATE);
    if (start == nullptr) return;
    const bool accepted = ::IsDlgButtonChecked(m_hWnd, IDC_MODFW_ACCEPT_RISKS) == BST_CHECKED;
    const bool enabledNow = ::IsWindowEnabled(start->m_hWnd) != FALSE;
    // StartUpdateEnabled decides from the busy flag, the checkbox and the button's current state.
    start->EnableWindow(service::StartUpdateEnabled(m_busy != 0, accepted, enabledNow));
}

bool CModfwUpdate::MayClose() {
    const bool doNotAsk = ::IsDlgButtonChecked(m_hWnd, IDC_MODFW_DO_NOT_ASK) == BST_CHECKED;
    const service::CloseDecision decision = service::DecideClose(m_busy != 0, doNotAsk);
    if (decision.storeDoNotAsk && m_profile != nullptr) {
        // Writes 1 only when DecideClose asks for it and a profile exists.
        m_profile->WriteProfileInt(service::kFirmwareUpdateSection, service::kFirmwareDoNotAskKey,
                                   1);
    }
    return decision.close;
}

void CModfwUpdate::OnOK() {
    if (MayClose()) CDialog::OnOK();
}

void CModfwUpdate::OnCancel() {
    if (MayClose()) CDialog::OnCancel();
}

void CModfwUpdate::LogPrintf(const char* format, ...) {
    va_list args;
    va_start(args, format);
    const int lines = m_logText.LogVPrintf(format, args);
    va_end(args);
    ShowLog(lines);
    // The wait cursor is set again after pumping, while busy.
    if (m_busy) ::SetCursor(::LoadCursor(nullptr, IDC_WAIT));
}

void CModfwUpdate::AppendLog(const std::string& text) {
    ShowLog(m_logText.AppendLog(text));
}

void CModfwUpdate::ShowLog(int linesAdded) {
    if (m_log.m_hWnd != nullptr) {
        m_log.SetWindowText(WithCrLf(m_logText.Text()));
        m_log.LineScroll(linesAdded);
    }
    PumpMessages(kPumpedPerLogLine);
}

void CModfwUpdate::PumpMessages(int rounds) {
    for (int i = 0; i < rounds; ++i) {
        MSG msg;
        // A round with an empty queue still counts, so at most `rounds` messages are dispatched.
        if (!::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) continue;
        if (msg.message == WM_QUIT) {
            // The thread's loop must still see it.
            ::PostQuitMessage(static_cast<int>(msg.wParam));
            return;
        }
        // A message the framework's pre-translation handles is not dispatched again.
        if (AfxPreTranslateWindows(&msg)) continue;
        ::TranslateMessage(&msg);
        ::DispatchMessageA(&msg);
    }
}
