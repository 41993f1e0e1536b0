/*
 * Checks for a newer program version when the dialog opens and downloads it on request, all on the
 * GUI thread. RunCheck asks the update server through a WinInetTransport that lives only for the
 * check; only a newer version enables the notes, and only with a download URL is the Download
 * button shown. OnDownload runs update::RunDownload with hooks back into this dialog for choosing
 * a file, status text, progress and message pumping. m_running blocks re-entry and closing during
 * a download, and m_abort carries a Cancel into the download loop.
 */
#include "swurq.h"

#include <commdlg.h>

#include <vector>

#include "message_pump_win.h"
#include "plain_rich_edit.h"
#include "resource.h"
#include "update_download.h"
#include "update_flow.h"
#include "update_texts.h"
#include "wininet_transport_win.h"

namespace {

// Clears a flag when the scope ends, however it ends.
class FlagClearer {
  public:
    explicit FlagClearer(std::atomic<bool>& flag) : m_flag(flag) {}
    // Runs on every exit from the scope, including an exception, so m_running cannot stay set.
    ~FlagClearer() { m_flag = false; }
    FlagClearer(const FlagClearer&) = delete;
    FlagClearer& operator=(const FlagClearer&) = delete;

  private:
    std::atomic<bool>& m_flag;
};

// "Text|pattern||" as the common dialog wants it: parts ended by zero bytes.
std::vector<char> FilterFromBars(const char* bars) {
    std::vector<char> filter;
    // Each bar becomes a zero byte and two zero bytes follow: "Zip|*.zip||" gives "Zip", "*.zip",
    // then terminators.
    for (const char* c = bars; *c != '\0'; ++c) filter.push_back(*c == '|' ? '\0' : *c);
    filter.push_back('\0');
    filter.push_back('\0');
    return filter;
}

}  // namespace

CSwurq::CSwurq(const std::string& productCode, const std::string& serialNumber,
               const std::string& version, CWnd* parent, const std::string& serverBase,
               uint32_t timeoutMs)
    : CDialog(IDD_SWURQ, parent),
      m_version(version),
      m_serverBase(serverBase),
      m_requestUrl(update::BuildRequestUrl(serverBase, productCode, serialNumber, version)),
      m_timeoutMs(timeoutMs) {
    // The notes control's class has to be registered before the template creates it.
    EnsureRichEditLoaded();
    AddCommand(IDC_SWURQ_DOWNLOAD, [this] { OnDownload(); });
}

void CSwurq::DoDataExchange(CDataExchange* dx) {
    CDialog::DoDataExchange(dx);
    DDX_Control(dx, IDC_SWURQ_PROGRESS, m_progress);
}

BOOL CSwurq::OnInitDialog() {
    CDialog::OnInitDialog();
    m_progress.ShowWindow(SW_HIDE);
    m_progress.SetRange32(0, 100);
    ::EnableWindow(::GetDlgItem(m_hWnd, IDC_SWURQ_NOTES), FALSE);
    SetDlgItemText(IDC_SWURQ_STATUS, update_text::kClickCancel);
    SetPlainRichText(::GetDlgItem(m_hWnd, IDC_SWURQ_NOTES), update_text::kNoReleaseNotes);
    HWND download = ::GetDlgItem(m_hWnd, IDC_SWURQ_DOWNLOAD);
    ::ShowWindow(download, SW_HIDE);
    ::EnableWindow(download, FALSE);
    // The check runs synchronously inside OnInitDialog, before the dialog is first shown.
    RunCheck();
    // The focus goes to a button: a focused notes box would show its text selected.
    ::SendDlgItemMessageA(m_hWnd, IDC_SWURQ_NOTES, EM_SETSEL, 0, 0);
    // The Download button is visible only if RunCheck offered one, so focus goes to it or else to
    // Cancel.
    const bool offered = ::IsWindowVisible(download) != FALSE;
    ::SetFocus(::GetDlgItem(m_hWnd, offered ? IDC_SWURQ_DOWNLOAD : IDCANCEL));
    return FALSE;
}

void CSwurq::RunCheck() {
    // The transport (and with it the internet handle) ends with this function.
    update::WinInetTransport transport(m_serverBase, m_timeoutMs);
    const update::CheckResult check =
        update::RunUpdateCheck(transport, m_requestUrl, m_version, m_serverBase);
    const update::UpdateDecision& decision = check.decision;
    // Anything but a newer version shows only the message and leaves the notes and button as set
    // up.
    if (decision.outcome != update::UpdateOutcome::kNewer) {
        SetDlgItemText(IDC_SWURQ_MESSAGE, decision.messageText);
        return;
    }
    HWND notes = ::GetDlgItem(m_hWnd, IDC_SWURQ_NOTES);
    ::EnableWindow(notes, TRUE);
    SetPlainRichText(notes, check.releaseNotes);
    SetDlgItemText(IDC_SWURQ_MESSAGE, decision.messageText);
    // A newer version without a download URL shows its notes but offers no download.
    if (decision.downloadUrl.empty()) return;
    HWND download = ::GetDlgItem(m_hWnd, IDC_SWURQ_DOWNLOAD);
    ::ShowWindow(download, SW_SHOW);
    ::EnableWindow(download, TRUE);
    SetDlgItemText(IDC_SWURQ_STATUS, update_text::kReadyToDownload);
    m_downloadUrl = decision.downloadUrl;
}

void CSwurq::ShowStatus(const char* text) {
    SetDlgItemText(IDC_SWURQ_STATUS, text);
    ::UpdateWindow(::GetDlgItem(m_hWnd, IDC_SWURQ_STATUS));
}

void CSwurq::ShowProgress(int percent) {
    // Because m_shownPercent is -1 until the first call, that call shows the hidden bar before
    // setting its position.
    if (percent == m_shownPercent) return;  // one bar update per percent, not per block
    if (m_shownPercent < 0) m_progress.ShowWindow(SW_SHOW);
    m_shownPercent = percent;
    m_progress.SetPos(percent);
}

bool CSwurq::ChooseDestination(const std::string& proposedName, std::string& destination) {
    // The buffer is zero-filled and at most size minus 1 characters are copied, so the proposed
    // name is always terminated.
    std::vector<char> file(MAX_PATH * 4, '\0');
    proposedName.copy(file.data(), file.size() - 1);
    const std::vector<char> filter = FilterFromBars(update_text::kSaveFilter);
    OPENFILENAMEA ofn{};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = m_hWnd;
    ofn.lpstrFilter = filter.data();
    ofn.lpstrFile = file.data();
    ofn.nMaxFile = static_cast<DWORD>(file.size());
    ofn.lpstrDefExt = update_text::kSaveExtension;
    ofn.Flags = OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY | OFN_PATHMUSTEXIST | OFN_NOCHANGEDIR;
    // False on cancel or dialog error; destination is then left unchanged.
    if (!::GetSaveFileNameA(&ofn)) return false;
    destination = file.data();
    return true;
}

void CSwurq::OnDownload() {
    // Messages are pumped during the download, so a second click could reach here; the flag turns
    // it away.
    if (m_running) return;
    HWND button = ::GetDlgItem(m_hWnd, IDC_SWURQ_DOWNLOAD);
    ::EnableWindow(button, FALSE);
    m_running = true;
    m_abort = false;
    // Reset to -1 so the first progress call of this download shows the bar again.
    m_shownPercent = -1;
    update::DownloadResult result;
    {
        // The clearer is declared before the transport, sink and pump, so it is destroyed after
        // them and m_running clears only once they are closed.
        FlagClearer running(m_running);
        // Connection, part file and internet handle all end with this block.
        update::WinInetTransport transport(m_serverBase, m_timeoutMs);
        update::FileDownloadSink sink;
        update::DownloadMessagePump pump(m_hWnd, &m_abort);
        update::DownloadHooks hooks;
        hooks.chooseDestination = [this](const std::string& proposed, std::string& dest) {
            return ChooseDestination(proposed, dest);
        };
        hooks.showStatus = [this](const char* text) { ShowStatus(text); };
        hooks.showProgress = [this](int percent) { ShowProgress(percent); };
        // The pump is taken by reference; it lives until the end of this block, as RunDownload
        // does.
        hooks.pumpMessages = [&pump] { pump(); };
        hooks.abortRequested = &m_abort;
        result = update::RunDownload(transport, sink, m_downloadUrl, m_serverBase, hooks);
    }
    // A Cancel pressed during the download is dropped so it does not carry into a later one.
    m_abort = false;
    if (result.statusText != nullptr) ShowStatus(result.statusText);
    // The button comes back only when the result allows another try.
    if (result.enableDownloadAgain) ::EnableWindow(button, TRUE);
    // A disabled Download button leaves the focus to the notes, which would show their
    // text selected: Cancel (or Exit) takes it.
    if (!::IsWindowEnabled(button)) {
        ::SetFocus(::GetDlgItem(m_hWnd, IDCANCEL));
        ::SendDlgItemMessageA(m_hWnd, IDC_SWURQ_NOTES, EM_SETSEL, 0, 0);
    }
    if (result.end == update::DownloadEnd::kCompleted) {
        // Completion forces the bar to 100 even if the last block reported less.
        ShowProgress(100);
        SetDlgItemText(IDCANCEL, update_text::kExitCaption);
        AfxMessageBox(update_text::kCompletedBox, MB_OK | MB_ICONINFORMATION);
    }
}

void CSwurq::OnOK() {
    // Enter is ignored while a download runs.
    if (m_running) return;
    CDialog::OnOK();
}

void CSwurq::OnCancel() {
    if (m_running) {
        // While running, Cancel does not close the dialog; it only requests the abort.
        m_abort = true;  // the download loop sees it after its current block
        return;
    }
    CDialog::OnCancel();
}
