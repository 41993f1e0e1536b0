#include "tessarin_view.h"

#include "file_dialog.h"
#include "histogram.h"
#include "main_frame.h"
#include "process_globals.h"
#include "profile_store.h"
#include "resource.h"
#include "seq_mode.h"
#include "tessarin_app.h"
#include "tessarin_doc.h"
#include "view_run_ui.h"

const char* const kModeLabelNoDevice = "File Viewing Mode";

namespace {
// Once per program run.
bool g_modeLabelSet = false;
bool g_panelsReopened = false;
bool g_firstOpen = true;

const char* const kOpenFilter =
    "All Loadable Files (*.bhu,*.btu)|*.bhu;*.btu|Histogram Data Files (*.bhu)|*.bhu|TTTR Mode "
    "Data Files (*.btu)|*.btu|";
}  // namespace

CTessarinView::CTessarinView()
    : CFormView(IDD_MAIN_FORM),
      m_seqMode(std::make_unique<CSeqMode>(this)),
      m_runUi(std::make_unique<ViewRunUi>(*this)) {
    m_whiteBrush = ::CreateSolidBrush(RGB(255, 255, 255));
    AddRunCommands();
    AddPrintingCommands();
    AddTTTRVariantCommands();
    AddReadoutCommands();
    AddTTTRCommands();
    AddPanelCommands();
    AddCommand(ID_FILE_OPEN, [this] { OnFileOpen(); });
    AddCommand(ID_CLEAR_MEAS, [] {});
    AddCommand(ID_EDIT_COPY, [this] { OnEditCopy(); });
    AddUpdate(IDS_INDICATOR_STATUS, [this](CCmdUI& ui) {
        // Enabled each time: while the print preview was the active view the pane had
        // no handler and was greyed (its text hidden).
        ui.Enable(TRUE);
        if (const char* text = OnUpdateStatusReady()) ui.SetText(text);
    });
}

CTessarinView::~CTessarinView() {
    if (CTessarinApp* app = TessarinApp()) app->Info().measurementRunning = nullptr;
    if (m_whiteBrush) ::DeleteObject(m_whiteBrush);
}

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

CTessarinDoc* CTessarinView::GetDocument() const {
    return dynamic_cast<CTessarinDoc*>(CView::GetDocument());
}

CHistogram* CTessarinView::Model() const {
    CTessarinDoc* doc = GetDocument();
    return doc ? &doc->Model() : nullptr;
}

CMainFrame* CTessarinView::MainFrame() const {
    return dynamic_cast<CMainFrame*>(GetParentFrame());
}

void CTessarinView::OnInitialUpdate() {
    CHistogram* model = Model();
    if (model && !m_run)
        m_run = std::make_unique<RunControl>(*model, *m_runUi, m_seqMode->Engine());
    ShowComment();
    // The About box disables its maker services while a measurement runs.
    if (CTessarinApp* app = TessarinApp())
        app->Info().measurementRunning = [this] { return IsRunning() != 0; };
    CFormView::OnInitialUpdate();
    if (!m_layoutCaptured) {
        CMainFrame* frame = MainFrame();
        if (frame && MainWindowDefaultPlacement) {
            // No stored rectangle: the frame fits the form and its bars.
            frame->FitClientTo(GetFormSize());
        }
        CaptureLayout();
        RECT client{};
        GetClientRect(&client);
        ApplyLayout(client.right, client.bottom);  // a stored rectangle may be larger
    }
    CreateToolTips();
    if (m_run) m_run->StartTimer(kIdleTimer, m_run->DisplayPeriod());
}

void CTessarinView::ShowComment() {
    CHistogram* model = Model();
    if (m_hWnd && model) SetDlgItemText(IDC_COMMENT, model->m_header.comment);
}

void CTessarinView::UpdateTitleOnIdle() {
    CHistogram* model = Model();
    if (!model || !model->m_openAttemptFinished) return;
    if (!g_modeLabelSet) {
        g_modeLabelSet = true;
        if (CMainFrame* frame = MainFrame()) {
            frame->SetModeLabel(DeviceSerialText == "nodev" ? std::string(kModeLabelNoDevice)
                                                            : "Device S/N " + DeviceSerialText);
        }
    }
    if (!model->m_hardwareActive) model->m_profile.cPanOpen = 0;
    if (!g_panelsReopened) {
        // The panels that were open at the last close reopen here, once.
        g_panelsReopened = true;
        ReopenAxisPanel();
        ReopenControlPanel();
    }
}

const char* CTessarinView::OnUpdateStatusReady() {
    return m_run ? m_run->OnUpdateStatusReady() : nullptr;
}

void CTessarinView::SyncPanels() {
    if (m_run) m_run->running = 0;
    SyncAxisPanel();
    SyncOpenControlPanel();
}

bool CTessarinView::OnCmdMsg(UINT id, CmdRequest request, CCmdUI* ui) {
    if (request == CmdRequest::Execute && id != ID_STOP_MEAS && !EndStoppedRun()) return true;
    return CFormView::OnCmdMsg(id, request, ui);
}

bool CTessarinView::EndStoppedRun() {
    return !m_run || m_run->EndStoppedRun();
}

int CTessarinView::IsRunning() const {
    return m_run ? m_run->running : 0;
}

void CTessarinView::OnDeviceRemoved() {
    if (m_run) m_run->OnDeviceRemoved();
}

void CTessarinView::ShowInstrumentGone() {
    // The last rates stay readable but grey, as in the time-tagged modes: nothing is live.
    if (m_runUi) {
        m_runUi->EnableReadout(kSyncReadout, false);
        m_runUi->EnableReadout(kInputReadout, false);
    }
    if (CMainFrame* frame = MainFrame()) frame->SetWarningIcon("");
    UpdateControlPanelCaption();
}

bool CTessarinView::AcceptDroppedFile() {
    return !m_run || m_run->AcceptDroppedFile();
}

void CTessarinView::RecordAndClosePanels() {
    CHistogram* model = Model();
    if (!model) return;
    CloseTraceMap();
    model->m_profile.cPanOpen = CloseControlPanelForExit();
    model->m_profile.axisPanOpen = CloseAxisPanelForExit();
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
        m_openedPath = chosen.path;
        // The path names the document only when the file was read.
        if (doc->OnOpenDocument(chosen.path)) doc->SetPathName(chosen.path);
        if (profile)
            profile->WriteProfileInt("FileLoadSave", "LastFilterIndex", chosen.filterIndex);
    }
    Invalidate();
}

void CTessarinView::OnTimer(UINT_PTR id) {
    if (m_run) m_run->OnTimer(static_cast<int>(id));
}

void CTessarinView::OnDestroy() {
    CloseReadoutWindows();
    if (m_run) m_run->OnClose();
    CFormView::OnDestroy();
}

HBRUSH CTessarinView::OnCtlColor(HDC dc, HWND control, UINT ctlType) {
    // The plot frame's static only draws its edge; the plot under it shows through.
    if (::GetDlgCtrlID(control) == IDC_PLOT_FRAME)
        return static_cast<HBRUSH>(::GetStockObject(NULL_BRUSH));
    if (::GetDlgCtrlID(control) == IDC_COMMENT) {
        ::SetBkColor(dc, RGB(255, 255, 255));
        return m_whiteBrush;
    }
    return CFormView::OnCtlColor(dc, control, ctlType);
}

BOOL CTessarinView::PreTranslateMessage(MSG* msg) {
    if (TranslateCursorKey(*msg)) return TRUE;
    return CFormView::PreTranslateMessage(msg);
}
