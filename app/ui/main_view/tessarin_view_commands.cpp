// CTessarinView: its commands. The run control decides which commands a running
// measurement locks; the windows' commands go to their owners.
#include "file_dialog.h"
#include "histogram.h"
#include "profile_store.h"
#include "resource.h"
#include "run_control.h"
#include "tessarin_app.h"
#include "tessarin_doc.h"
#include "tessarin_view.h"
#include "view_control_panel.h"
#include "view_printing.h"
#include "view_readouts.h"
#include "view_trace_map.h"

namespace {
// Open starts in the last folder once per program run.
bool g_firstOpen = true;

const char* const kOpenFilter =
    "All Loadable Files (*.bhu,*.btu)|*.bhu;*.btu|Histogram Data Files (*.bhu)|*.bhu|TTTR Mode "
    "Data Files (*.btu)|*.btu|";
}  // namespace

void CTessarinView::AddRunCommands() {
    AddCommand(ID_START_MEAS, [this] {
        if (m_run) m_run->OnStartMeasurement();
    });
    AddCommand(ID_STOP_MEAS, [this] {
        if (m_run) m_run->OnStopMeasurement();
    });
    // The run control decides which commands a running measurement locks.
    for (UINT id : {ID_START_MEAS, ID_STOP_MEAS, ID_FILE_NEW, ID_FILE_OPEN, ID_FILE_SAVE,
                    ID_FILE_SAVE_AS, ID_DATA_CURSOR}) {
        AddUpdate(id, [this, id](CCmdUI& ui) { ui.Enable(RunCommandEnabled(id)); });
    }
    // The application runs these; they wait while a measurement runs.
    AddUpdate(ID_HELP_REQUEST_SUPPORT, [this](CCmdUI& ui) {
        CTessarinApp* app = TessarinApp();
        ui.Enable(RunCommandEnabled(ID_HELP_REQUEST_SUPPORT) && app &&
                  app->Info().CanRequestSupport());
    });
    AddUpdate(ID_HELP_CHECK_UPDATES, [this](CCmdUI& ui) {
        CTessarinApp* app = TessarinApp();
        ui.Enable(RunCommandEnabled(ID_HELP_CHECK_UPDATES) && app &&
                  app->Info().CanCheckForUpdates());
    });
    AddUpdate(ID_EDIT_COPY, [this](CCmdUI& ui) { ui.Enable(IsRunning() == 0); });
    // Recent files open nothing while a measurement runs, as Open does.
    AddUpdateRange(ID_FILE_MRU_FILE1, ID_FILE_MRU_FILE4, [this](CCmdUI& ui) {
        CTessarinApp* app = TessarinApp();
        const size_t entries = app ? app->RecentFileCount() : 0;
        ui.Enable(IsRunning() == 0 && ui.m_nID - ID_FILE_MRU_FILE1 < entries);
    });
}

bool CTessarinView::RunCommandEnabled(UINT id) const {
    CTessarinDoc* doc = GetDocument();
    const bool hasData = doc && (doc->HasFile() || doc->IsModified());
    return m_run && m_run->CommandEnabled(static_cast<int>(id), hasData) == 1;
}

// The windows' commands, and the view's own Open, Copy and status text.
void CTessarinView::AddWindowCommands() {
    AddCommand(ID_AXIS_PANEL, [this] { m_readouts->OnAxisPanel(); });
    AddCommand(ID_AXIS_PANEL_MENU, [this] { m_readouts->OnAxisPanel(); });
    AddCommand(ID_DATA_CURSOR, [this] { m_readouts->OnDataCursor(); });
    AddCommand(ID_CONTROL_PANEL, [this] { m_controlPanel->Open(); });
    AddCommand(ID_CONTROL_PANEL_MENU, [this] { m_controlPanel->Open(); });
    AddCommand(ID_GENERAL_SETTINGS, [this] { m_controlPanel->OnGeneralSettings(); });
    AddCommand(ID_SEQ_CONFIG, [this] { m_controlPanel->OnSeqConfig(); });
    AddCommand(ID_TRACE_MAP, [this] { m_traceMap->Open(); });
    AddCommand(ID_TRACE_MAP_MENU, [this] { m_traceMap->Open(); });
    for (UINT id : {ID_CONTROL_PANEL, ID_CONTROL_PANEL_MENU, ID_GENERAL_SETTINGS, ID_SEQ_CONFIG}) {
        AddUpdate(id, [this, id](CCmdUI& ui) {
            ui.Enable(m_run && m_run->CommandEnabled(static_cast<int>(id), false) == 1);
        });
    }
    AddCommand(ID_FILE_OPEN, [this] { OnFileOpen(); });
    AddCommand(ID_CLEAR_MEAS, [] {});
    AddCommand(ID_EDIT_COPY, [this] { OnEditCopy(); });
    AddUpdate(IDS_INDICATOR_STATUS, [this](CCmdUI& ui) {
        // Enabled each time: while the print preview was the active view the pane had
        // no handler and was greyed (its text hidden).
        ui.Enable(TRUE);
        if (const char* text = m_run ? m_run->OnUpdateStatusReady() : nullptr) ui.SetText(text);
    });
}

void CTessarinView::AddPrintingCommands() {
    AddPrintCommands();
    AddCommand(ID_FILE_PAGE_SETUP, [this] { m_printing->OnPageSetup(); });
    AddCommand(ID_FILE_PRINT_PREVIEW, [this] { OnFilePrintPreview(); });
    // Not while a measurement runs.
    for (UINT id : {ID_FILE_PRINT, ID_FILE_PRINT_DIRECT, ID_FILE_PRINT_PREVIEW}) {
        AddUpdate(id, [this](CCmdUI& ui) { ui.Enable(IsRunning() == 0); });
    }
}

void CTessarinView::OnFilePrintPreview() {
    ViewPrinting& printing = *m_printing;
    DoPrintPreview(IDD_PREVIEW_BAR, [&printing] { return std::make_unique<CNewPreview>(printing); });
}

void CTessarinView::OnFileOpen() {
    CTessarinDoc* doc = GetDocument();
    CHistogram* model = Model();
    if (!doc || !model || !doc->SaveModified()) return;
    ProfileStore* profile = model->Services().profile;
    FileDialogRequest request;
    request.filter = kOpenFilter;
    request.filterIndex =
        profile ? profile->GetProfileInt("FileLoadSave", "LastFilterIndex", 1) : 1;
    if (request.filterIndex == 0) request.filterIndex = 1;
    request.flags = OFN_HIDEREADONLY;
    if (g_firstOpen) request.initialDir = model->m_profile.lastPath;
    g_firstOpen = false;
    FileDialogResult chosen = AfxRunFileDialog(request);
    if (chosen.ok) {
        // The path names the document only when the file was read.
        if (doc->OnOpenDocument(chosen.path)) doc->SetPathName(chosen.path);
        if (profile)
            profile->WriteProfileInt("FileLoadSave", "LastFilterIndex", chosen.filterIndex);
    }
    Invalidate();
}

