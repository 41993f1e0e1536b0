#pragma once
// CAppInfo: the application's About box, help and maker services. It makes the texts
// of the About box, the support request and the update check once at start-up
// (BuildTexts, after the instrument was looked for), runs the commands of the Help
// menu and sends help requests to HTML Help.
//
// The application object owns one, registers its commands (RegisterAppInfoCommands)
// and forwards its WinHelp to it.

#include <windows.h>

#include <functional>
#include <string>

#include "about_texts.h"
#include "app_help.h"

class CCmdUI;
class CWnd;
class DeviceInfoSource;
struct SystemInfo;

class CAppInfo {
  public:
    // Services that other parts of the program plug in; null leaves their commands
    // and buttons disabled.
    // The update check dialog, run modally with its inputs and the main window.
    std::function<void(const UpdateCheckInputs& inputs, CWnd* mainWindow)> runUpdateCheck;
    // The support request dialog, run modally with the support text.
    std::function<void(const std::string& supportText)> runSupportRequest;
    // The main view's running flag: the About box's two service buttons are off while
    // a measurement runs.
    std::function<bool()> measurementRunning;
    // Opens an address in the user's browser; the default asks the shell ("open").
    std::function<void(const char* url)> openUrl;

    CAppInfo();

    // Help file path, legal notice, product line, version block, device, system and
    // support texts, from the program's resources and the library's current device.
    void BuildTexts();
    // The same from given sources (tests).
    void BuildTexts(const std::string& modulePath, const std::string& productName,
                    const std::string& legalNotice, const std::string& versionText,
                    const std::string& privateBuild, DeviceInfoSource& device,
                    const SystemInfo& system);

    const AboutTexts& Texts() const { return m_texts; }
    const std::string& VersionText() const { return m_versionText; }
    CAppHelp& Help() { return m_help; }

    // Commands.
    void OnAppAbout();
    void OnVisitWebsite();
    void OnCheckForUpdates();
    void OnRequestSupport();
    void WinHelp(DWORD_PTR data, UINT command);
    void OnHelp();         // F1
    void OnContextHelp();  // Shift+F1
    void OnHelpSearch();
    bool CanCheckForUpdates() const { return static_cast<bool>(runUpdateCheck); }
    bool CanRequestSupport() const { return static_cast<bool>(runSupportRequest); }

  private:
    AboutTexts m_texts;
    std::string m_versionText;
    CAppHelp m_help;
};

// Registers the About and Help commands of the application's menu with the
// application's own AddCommand / AddUpdate.
void RegisterAppInfoCommands(
    CAppInfo& info, const std::function<void(UINT, std::function<void()>)>& addCommand,
    const std::function<void(UINT, std::function<void(CCmdUI&)>)>& addUpdate);
