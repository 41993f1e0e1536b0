/*
 * Gathers the About, help and support parts of the program: BuildTexts collects version, device
 * and system information once into the AboutTexts that the About box and the support request later
 * read, and sets the help file path. Menu commands reach CAppInfo through RegisterAppInfoCommands;
 * the update check and the support request run only when their callbacks are set, and URLs go
 * through the replaceable openUrl, which defaults to the shell.
 */
#include "app_info.h"

#include <shellapi.h>

#include "about_dlg.h"
#include "app_object.h"
#include "help_mapping.h"
#include "library_device_source.h"
#include "maker_website.h"
#include "resource.h"
#include "system_text.h"
#include "version_info.h"
#include "wnd.h"

namespace {

CWnd* MainWindow() {
    CWinApp* app = AfxGetApp();
    return app ? app->m_pMainWnd : nullptr;
}

HWND MainHwnd() {
    CWnd* main = MainWindow();
    return main ? main->m_hWnd : nullptr;
}

std::string ModulePath() {
    char path[MAX_PATH] = {};
    DWORD n = ::GetModuleFileNameA(nullptr, path, sizeof path);
    // n equal to the buffer size means a truncated name, which gives an empty path, as a failure
    // does.
    return n > 0 && n < sizeof path ? std::string(path, n) : std::string();
}

void ShellOpen(const char* url) {
    ::ShellExecuteA(MainHwnd(), "open", url, nullptr, nullptr, SW_SHOWNORMAL);
}

}  // namespace

// By default URLs open through the shell's "open" verb with the main window as owner.
CAppInfo::CAppInfo() : openUrl(&ShellOpen) {}

// Collects the live inputs and hands them to the overload below, which can also be fed fixed
// values.
void CAppInfo::BuildTexts() {
    CVersionInfo version(reinterpret_cast<HINSTANCE__*>(::GetModuleHandleA(nullptr)));
    LibraryDeviceInfoSource device;
    BuildTexts(ModulePath(), AfxLoadString(IDS_PRODUCT_NAME), AfxLoadString(IDS_LEGAL_NOTICE),
               version.GetVersionText(), version.GetPrivateBuild(), device, QuerySystemInfo());
}

void CAppInfo::BuildTexts(const std::string& modulePath, const std::string& productName,
                          const std::string& legalNotice, const std::string& versionText,
                          const std::string& privateBuild, DeviceInfoSource& device,
                          const SystemInfo& system) {
    // Help requests made before this call have an empty help file path.
    m_help.SetModulePath(modulePath);
    m_versionText = versionText;
    m_texts.legalNotice = legalNotice;
    m_texts.productLine = BuildProductLine(productName);
    m_texts.versionBlock = BuildVersionBlock(versionText, ProgramBuildDate(), privateBuild);
    DeviceTexts deviceTexts = BuildDeviceTexts(device);
    m_texts.deviceText = deviceTexts.deviceText;
    m_texts.systemText = BuildSystemText(system);
    // The support text is put together from the finished texts above, so it has to be built last.
    m_texts.supportText = BuildSupportText(m_texts.productLine, m_texts.versionBlock,
                                           deviceTexts.supportPart, m_texts.systemText);
}

void CAppInfo::OnAppAbout() {
    CAboutDlg::Actions actions;
    // The lambdas capture this; the dialog is modal, so they never outlive the call.
    if (runSupportRequest) actions.requestSupport = [this] { OnRequestSupport(); };
    if (runUpdateCheck) actions.checkForUpdates = [this] { OnCheckForUpdates(); };
    actions.visitWebsite = [this] { OnVisitWebsite(); };
    // A null measurementRunning is passed on as is and counts as no measurement in the dialog.
    actions.measurementRunning = measurementRunning;
    CAboutDlg dialog(m_texts, std::move(actions), MainWindow());
    dialog.DoModal();
}

void CAppInfo::OnVisitWebsite() {
    if (openUrl) openUrl(kMakerWebsiteUrl);
}

// Checked again because the menu command is registered whether or not the callback exists.
void CAppInfo::OnCheckForUpdates() {
    if (!runUpdateCheck) return;
    LibraryDeviceInfoSource device;
    UpdateCheckInputs inputs = BuildUpdateCheckInputs(device, m_versionText);
    // The wait cursor shows while the check blocks; the previous cursor comes back afterwards.
    HCURSOR previous = ::SetCursor(::LoadCursorA(nullptr, IDC_WAIT));
    runUpdateCheck(inputs, MainWindow());
    ::SetCursor(previous);
}

void CAppInfo::OnRequestSupport() {
    if (runSupportRequest) runSupportRequest(m_texts.supportText);
}

void CAppInfo::WinHelp(DWORD_PTR data, UINT command) {
    m_help.WinHelp(MainHwnd(), data, command);
}

void CAppInfo::OnHelp() {
    m_help.HelpForMainWindow(MainHwnd(), IDR_MAINFRAME);
}

void CAppInfo::OnContextHelp() {
    m_help.ContextHelpMode(MainHwnd(), IDR_MAINFRAME);
}

void CAppInfo::OnHelpSearch() {
    m_help.Search(MainHwnd());
}

void RegisterAppInfoCommands(
    CAppInfo& info, const std::function<void(UINT, std::function<void()>)>& addCommand,
    const std::function<void(UINT, std::function<void(CCmdUI&)>)>& addUpdate) {
    // Every lambda holds info by reference, so info must outlive the registered commands.
    addCommand(ID_APP_ABOUT, [&info] { info.OnAppAbout(); });
    addCommand(ID_HELP, [&info] { info.OnHelp(); });
    addCommand(ID_CONTEXT_HELP, [&info] { info.OnContextHelp(); });
    // Finder and index go through WinHelp with data 0 and are mapped by MapWinHelp.
    addCommand(ID_HELP_FINDER, [&info] { info.WinHelp(0, kHelpFinder); });
    addCommand(ID_HELP_INDEX, [&info] { info.WinHelp(0, kHelpIndex); });
    addCommand(ID_HELP_SEARCH, [&info] { info.OnHelpSearch(); });
    addCommand(ID_HELP_VISIT_WEBSITE, [&info] { info.OnVisitWebsite(); });
    // Off until their dialogs are part of the program.
    addCommand(ID_HELP_CHECK_UPDATES, [&info] { info.OnCheckForUpdates(); });
    // The update handler asks info each time the menu item is updated, so its enabled state
    // follows the current callbacks.
    addUpdate(ID_HELP_CHECK_UPDATES, [&info](CCmdUI& ui) { ui.Enable(info.CanCheckForUpdates()); });
    addCommand(ID_HELP_REQUEST_SUPPORT, [&info] { info.OnRequestSupport(); });
    addUpdate(ID_HELP_REQUEST_SUPPORT,
              [&info](CCmdUI& ui) { ui.Enable(info.CanRequestSupport()); });
}
