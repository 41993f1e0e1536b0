#pragma once
// CSwurq: "Software Update Check". Asks the update server whether a newer version of
// the program exists, shows the answer and its release notes, and downloads the new
// version's zip archive to a file the user chooses. It installs nothing, and nothing
// downloaded is opened.
//
// The check runs when the dialog opens; the download behind the Download button runs
// on the GUI thread and lets window messages through, so that Cancel can stop it.
// Every way out of a download (done, failed, aborted, save dialog cancelled) clears
// the running flag and closes the connection and the file, so the dialog can always
// be closed afterwards.

#include <atomic>
#include <cstdint>
#include <string>

#include "framework.h"
#include "update_url.h"

class CSwurq : public CDialog {
  public:
    // serverBase: the update server (update::ChooseUpdateServer of the profile's
    // override); timeoutMs bounds connecting, sending and each wait for data.
    CSwurq(const std::string& productCode, const std::string& serialNumber,
           const std::string& version, CWnd* parent,
           const std::string& serverBase = update::kDefaultUpdateServer,
           uint32_t timeoutMs = 20000);

    const std::string& RequestUrl() const { return m_requestUrl; }
    bool IsDownloadRunning() const { return m_running.load(); }

  protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    void OnDownload();

  private:
    void RunCheck();
    void ShowStatus(const char* text);
    void ShowProgress(int percent);
    bool ChooseDestination(const std::string& proposedName, std::string& destination);

    std::string m_version;
    std::string m_serverBase;
    std::string m_requestUrl;
    std::string m_downloadUrl;
    uint32_t m_timeoutMs;
    CProgressCtrl m_progress;
    int m_shownPercent = -1;
    std::atomic<bool> m_running{false};
    std::atomic<bool> m_abort{false};
};
