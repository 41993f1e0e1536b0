// CTessarinApp: the main window at start-up (document template, command line, dropped
// files), the idle update of the view, and the recent-file list of the File menu.
#include <windows.h>

#include "control_host_win.h"
#include "discovery_ui_win.h"
#include "doc_template.h"
#include "hist_t3r.h"
#include "document_rules.h"
#include "histogram.h"
#include "library_instrument_api.h"
#include "library_tttr_device.h"
#include "load_progress_box.h"
#include "main_frame.h"
#include "model_discovery.h"
#include "model_services.h"
#include "recent_file_list.h"
#include "resource.h"
#include "tessarin_app.h"
#include "tessarin_doc.h"
#include "tessarin_view.h"

namespace {

// Four entries, one for each of the commands ID_FILE_MRU_FILE1 to ID_FILE_MRU_FILE4 that
// CreateMainWindow routes to OpenRecentFile and that UpdateRecentFileMenu gives out.
constexpr size_t kRecentFiles = 4;

// The first file named on the command line, as a full path ("" for none). Made full
// before the document exists: loading the settings changes the working directory.
std::string CommandLineFile(const char* commandLine) {
    std::string line = commandLine ? commandLine : "";
    // Leading blanks are skipped; a line of blanks only, or no line at all, names no file.
    size_t i = line.find_first_not_of(" \t");
    if (i == std::string::npos) return {};
    std::string name;
    // A quoted name runs to the next quote, so it may hold blanks, e.g. `  "C:\d\run 1.bhu" /x`
    // gives `C:\d\run 1.bhu`; without a closing quote it runs to the end of the line. An unquoted
    // name ends at the first blank or tab, so `run.bhu -p` gives `run.bhu`.
    if (line[i] == '"') {
        const size_t end = line.find('"', i + 1);
        name = line.substr(i + 1, end == std::string::npos ? std::string::npos : end - i - 1);
    } else {
        const size_t end = line.find_first_of(" \t", i);
        name = line.substr(i, end == std::string::npos ? std::string::npos : end - i);
    }
    if (name.empty() || name[0] == '/' || name[0] == '-') return {};  // options are not files
    char full[MAX_PATH * 4] = {};
    // GetFullPathNameA returns 0 on failure and the needed size when the buffer is too small; in
    // both cases the name is kept as it was written.
    const DWORD n = ::GetFullPathNameA(name.c_str(), sizeof full, full, nullptr);
    return n > 0 && n < sizeof full ? std::string(full) : name;
}

}  // namespace

// Called from the document factory while the template opens its first document, so the frame and
// view do not exist yet; that is why both control-host callbacks look them up on every call and
// answer 0 or false until they do.
std::unique_ptr<CHistogram> CTessarinApp::MakeModel(const std::string& versionText) {
    m_discoveryUi = std::make_unique<WindowsDiscoveryUi>(
        [this](const std::string& text) { SetSplashStatus(text); });
    SetModelDiscoveryUi(m_discoveryUi.get());
    // The first callback tells whether the view is measuring; the second hands a library error
    // code to the frame, which may take it as the loss of the instrument.
    m_controlHost = std::make_unique<WindowsControlHost>(*m_discoveryUi, [this] {
        CTessarinView* view =
            m_docTemplate ? dynamic_cast<CTessarinView*>(m_docTemplate->GetView()) : nullptr;
        return view ? view->IsRunning() : 0;
    }, [this](int code) {
        auto* frame =
            m_docTemplate ? dynamic_cast<CMainFrame*>(m_docTemplate->GetFrame()) : nullptr;
        return frame && frame->TakeLibraryFailure(code);
    });
    m_instrumentApi = std::make_unique<LibraryInstrumentApi>();
    ModelServices services = DefaultModelServices();
    services.programVersion = versionText;
    services.openHardware = &OpenModelHardwareHook;
    // The first reset and every loaded file push the settings to the instrument.
    services.applySettingsToHardware = [](CHistogram& model) { model.ApplySettingsToHardware(); };
    services.chooseT3Range = &ChooseT3RangeWithDialog;
    services.beginLoadProgress = &BeginLoadProgressBox;
    // The model keeps plain pointers to the API and control host; the application owns them
    // through its members, so they outlive the model.
    services.instrument = m_instrumentApi.get();
    services.controlHost = m_controlHost.get();
    services.tttrDevice = &ProgramTTTRDevice();
    services.showStatus = [](const char* text) { SetStatusPaneText(text); };
    services.showMessage = [](const char* text) { AfxMessageBox(text); };
    return std::make_unique<CHistogram>(services);
}

// The command-line name is resolved before the template creates the document, whose settings load
// changes the working directory. The recent-file list is read before any document opens, so the
// first menu update already shows the saved entries.
bool CTessarinApp::CreateMainWindow(const std::string& versionText) {
    const std::string file = CommandLineFile(m_lpCmdLine);
    m_recentFiles = std::make_unique<RecentFileList>(kRecentFiles);
    if (ProfileStore* profile = DefaultModelServices().profile) m_recentFiles->ReadList(*profile);

    m_docTemplate = std::make_unique<CSingleDocTemplate>(
        IDR_MAINFRAME,
        [this, versionText]() -> std::unique_ptr<CDocument> {
            return std::make_unique<CTessarinDoc>(MakeModel(versionText));
        },
        [] { return std::make_unique<CMainFrame>(); },
        [] { return std::make_unique<CTessarinView>(); });
    AddCommand(ID_FILE_NEW, [this] { m_docTemplate->OpenDocumentFile(""); });
    AddCommandRange(ID_FILE_MRU_FILE1, ID_FILE_MRU_FILE4,
                    [this](UINT id) { OpenRecentFile(id - ID_FILE_MRU_FILE1); });

    // A file that cannot be opened leaves a message and an empty document.
    const bool openable =
        !file.empty() && document_rules::FileKindForOpen(file) != document_rules::kFileKindNone;
    // A recognised file that still fails to open falls through to an empty document; the failure
    // is not reported a second time here.
    if (openable && m_docTemplate->OpenDocumentFile(file, m_nCmdShow)) {
        UpdateRecentFileMenu();
        return true;
    }
    if (!m_docTemplate->OpenDocumentFile("", m_nCmdShow)) return false;
    UpdateRecentFileMenu();
    // The kind is none here, so OpenDroppedFile only shows its "Unable to open" message and
    // returns false; the empty document stays.
    if (!file.empty() && !openable) OpenDroppedFile(file);  // its message
    return true;
}

bool CTessarinApp::OpenDroppedFile(const std::string& path) {
    if (!m_docTemplate) return false;
    if (document_rules::FileKindForOpen(path) == document_rules::kFileKindNone) {
        AfxMessageBox("Unable to open " + path +
                          "\nOnly histogram files (.bhu) and TTTR files (.btu) can be opened.",
                      MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    return m_docTemplate->OpenDocumentFile(path, m_nCmdShow) != nullptr;
}

// The base class returns TRUE while it still wants idle calls; the title is updated once that work
// is done, and FALSE ends idle processing until the next message.
BOOL CTessarinApp::OnIdle(LONG count) {
    if (CWinApp::OnIdle(count)) return TRUE;
    if (m_docTemplate) {
        if (auto* view = dynamic_cast<CTessarinView*>(m_docTemplate->GetView())) {
            if (view->m_hWnd) view->UpdateTitleOnIdle();
        }
    }
    return FALSE;
}

void CTessarinApp::AddToRecentFileList(const std::string& path) {
    if (!m_recentFiles) return;
    m_recentFiles->Add(path);
    if (ProfileStore* profile = DefaultModelServices().profile) m_recentFiles->WriteList(*profile);
    UpdateRecentFileMenu();
}

void CTessarinApp::OpenRecentFile(size_t index) {
    // An index past the list, e.g. 3 with two entries, is ignored.
    if (!m_recentFiles || index >= m_recentFiles->Entries().size()) return;
    auto* view = dynamic_cast<CTessarinView*>(m_docTemplate->GetView());
    if (view && view->IsRunning()) return;  // as Open, nothing is opened while measuring
    const std::string path = m_recentFiles->Entries()[index];
    // Only a file that no longer exists is removed from the list and the profile; a file that
    // exists but fails to load keeps its entry.
    if (!m_docTemplate->OpenDocumentFile(path)) {
        // A file that is gone leaves the list.
        if (::GetFileAttributesA(path.c_str()) == INVALID_FILE_ATTRIBUTES) {
            m_recentFiles->Remove(index);
            if (ProfileStore* profile = DefaultModelServices().profile) {
                m_recentFiles->WriteList(*profile);
            }
            UpdateRecentFileMenu();
        }
    }
}

size_t CTessarinApp::RecentFileCount() const {
    return m_recentFiles ? m_recentFiles->Entries().size() : 0;
}

void CTessarinApp::UpdateRecentFileMenu() {
    if (!m_pMainWnd || !m_pMainWnd->m_hWnd || !m_recentFiles) return;
    HMENU bar = ::GetMenu(m_pMainWnd->m_hWnd);
    // The File menu is taken to be the first menu of the bar.
    HMENU fileMenu = bar ? ::GetSubMenu(bar, 0) : nullptr;
    if (!fileMenu) return;
    // Remove the old entries (or the placeholder), remembering where they stood.
    int position = -1;
    // Walking backwards keeps the positions still to be visited valid after each delete, and
    // leaves position at the lowest one removed: entries at 5, 6 and 7 are deleted as 7, 6, 5, and
    // the new ones go in from 5.
    for (int i = ::GetMenuItemCount(fileMenu) - 1; i >= 0; --i) {
        const UINT id = ::GetMenuItemID(fileMenu, i);
        if (id >= ID_FILE_MRU_FILE1 && id <= ID_FILE_MRU_FILE4) {
            ::DeleteMenu(fileMenu, static_cast<UINT>(i), MF_BYPOSITION);
            position = i;
        }
    }
    // With no entry and no placeholder there is no known place to insert, so the menu is left as
    // it is.
    if (position < 0) return;
    const auto& entries = m_recentFiles->Entries();
    // The greyed placeholder carries ID_FILE_MRU_FILE1 so the next update finds and replaces it.
    if (entries.empty()) {
        ::InsertMenuA(fileMenu, static_cast<UINT>(position), MF_BYPOSITION | MF_STRING | MF_GRAYED,
                      ID_FILE_MRU_FILE1, "Recent File");
        return;
    }
    for (size_t i = 0; i < entries.size(); ++i) {
        ::InsertMenuA(fileMenu, static_cast<UINT>(position + static_cast<int>(i)),
                      MF_BYPOSITION | MF_STRING, ID_FILE_MRU_FILE1 + static_cast<UINT>(i),
                      m_recentFiles->MenuText(i).c_str());
    }
}
