#pragma once
// CModfwUpdate: "Tessarin 770 - Firmware Update". A shell without an update procedure:
// its controls, the risk confirmation, the do-not-ask choice and a log. Opening an
// instrument asks IsUpdateNeeded, which never asks for an update, so the dialog is not
// shown by the program; nothing in it touches the instrument.

#include <array>
#include <string>

#include "firmware_update_logic.h"
#include "framework.h"
#include "rich_edit.h"

class ProfileStore;

class CModfwUpdate : public CDialog {
  public:
    // profile: where the do-not-ask choice is stored; null takes the program's profile.
    explicit CModfwUpdate(CWnd* parent = nullptr, ProfileStore* profile = nullptr);

    // The offer check of the instrument open: 0, no update is needed.
    int IsUpdateNeeded() const;

    // Log lines: added to the log text, shown in the log control (scrolled by the
    // lines added), then up to 10 pending messages are dispatched. A formatted line
    // holds at most 2,047 characters.
    void LogPrintf(const char* format, ...)
#if defined(__GNUC__)
        __attribute__((format(printf, 2, 3)))
#endif
        ;
    void AppendLog(const std::string& text);
    // Takes and dispatches one pending message per round, for `rounds` rounds.
    void PumpMessages(int rounds);

  protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;

    void OnStartUpdate();
    void OnAcceptRisks();

  private:
    // Shows the whole log text and scrolls by the lines just added.
    void ShowLog(int linesAdded);
    // OK and Cancel: nothing while busy; the do-not-ask choice stored when checked.
    bool MayClose();

    ProfileStore* m_profile;
    CProgressCtrl m_progress;
    CRichEditCtrl m_log;
    int m_busy = 0;  // an update would run; nothing sets it in this program
    service::FirmwareUpdateLog m_logText;
    // Texts of an update procedure this program does not have: empty, unused.
    std::array<std::string, 8> m_moduleNames;
    std::array<std::string, 8> m_moduleVersions;
    std::string m_firmwarePath;
    std::string m_statusText;
};
