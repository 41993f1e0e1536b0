/*
 * The main form view: the constructor gives each owner object (control panel, read-outs, trace
 * map, printing, run UI) a reference to the view and registers the command tables. OnInitialUpdate
 * then builds the run control over the document's model, captures the layout once and starts the
 * idle timer. Timers, device removal, dropped files and the command gate pass to the run control
 * when there is one, and treat its absence as nothing running or stopped. Idle passes refresh the
 * mode label and reopen the recorded panels once per process, and RecordAndClosePanels writes
 * their open state back to the model's profile at exit.
 */
#include "tessarin_view.h"

#include "histogram.h"
#include "main_frame.h"
#include "process_globals.h"
#include "resource.h"
#include "run_control.h"
#include "seq_mode.h"
#include "tessarin_app.h"
#include "tessarin_doc.h"
#include "view_control_panel.h"
#include "view_printing.h"
#include "view_readouts.h"
#include "view_run_ui.h"
#include "view_trace_map.h"

const char* const kModeLabelNoDevice = "File Viewing Mode";

namespace {
// Once per program run.
bool g_panelsReopened = false;

// The instrument the program works with, or none: a lost instrument is none until an
// open makes one ready again.
std::string ModeLabelText(const CHistogram& model) {
    // The serial is shown only while the instrument is not lost and the serial text is not
    // "nodev"; otherwise the label reads kModeLabelNoDevice.
    if (model.m_instrument.instrumentLost || DeviceSerialText == "nodev") return kModeLabelNoDevice;
    return "Device S/N " + DeviceSerialText;
}
}  // namespace

CTessarinView::CTessarinView()
    : CFormView(IDD_MAIN_FORM),
      m_controlPanel(std::make_unique<ViewControlPanel>(*this)),
      m_readouts(std::make_unique<ViewReadouts>(*this)),
      m_traceMap(std::make_unique<ViewTraceMap>(*this)),
      m_printing(std::make_unique<ViewPrinting>(*this)),
      m_runUi(std::make_unique<ViewRunUi>(*this)) {
    // One brush for the comment line's background, returned by OnCtlColor and deleted in the
    // destructor.
    m_whiteBrush = ::CreateSolidBrush(RGB(255, 255, 255));
    AddRunCommands();
    AddPrintingCommands();
    AddTTTRVariantCommands();
    AddTTTRCommands();
    AddWindowCommands();
}

CTessarinView::~CTessarinView() {
    // The callback set in OnInitialUpdate captures this view, so it is cleared before the view is
    // gone.
    if (CTessarinApp* app = TessarinApp()) app->Info().measurementRunning = nullptr;
    if (m_whiteBrush) ::DeleteObject(m_whiteBrush);
}

CTessarinDoc* CTessarinView::GetDocument() const {
    // Null when the attached document is not a CTessarinDoc; Model and its callers treat that as
    // no data.
    return dynamic_cast<CTessarinDoc*>(CView::GetDocument());
}

CHistogram* CTessarinView::Model() const {
    CTessarinDoc* doc = GetDocument();
    return doc ? &doc->Model() : nullptr;
}

CMainFrame* CTessarinView::MainFrame() const {
    return dynamic_cast<CMainFrame*>(GetParentFrame());
}

CWnd* CTessarinView::FrameWindow() const {
    return GetParentFrame();
}

std::string CTessarinView::DocumentPath() const {
    const CDocument* doc = CView::GetDocument();
    return doc ? doc->GetPathName() : std::string();
}

void CTessarinView::OnInitialUpdate() {
    CHistogram* model = Model();
    // Made once, and only when a model exists; it needs the run UI and the control panel's
    // sequencer engine, which the constructor has already built.
    if (model && !m_run)
        m_run = std::make_unique<RunControl>(*model, *m_runUi, m_controlPanel->SeqMode().Engine());
    ShowComment();
    // The About box disables its maker services while a measurement runs.
    if (CTessarinApp* app = TessarinApp())
        app->Info().measurementRunning = [this] { return IsRunning() != 0; };
    CFormView::OnInitialUpdate();
    // Only the first call captures: later calls would read control rectangles that ApplyLayout has
    // already moved.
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
    // The idle timer starts last, once the layout and tool tips exist, at the run control's
    // display period.
    if (m_run) m_run->StartTimer(kIdleTimer, m_run->DisplayPeriod());
}

void CTessarinView::ShowComment() {
    CHistogram* model = Model();
    if (m_hWnd && model) SetDlgItemText(IDC_COMMENT, model->m_header.comment);
}

void CTessarinView::UpdateTitleOnIdle() {
    CHistogram* model = Model();
    // Nothing happens until the open attempt has finished, so the once-only reopen below is not
    // used up early.
    if (!model || !model->m_instrument.openAttemptFinished) return;
    // Every pass: a reconfiguration may open an instrument again, or another one.
    if (CMainFrame* frame = MainFrame()) frame->ShowInstrumentState(ModeLabelText(*model));
    // Cleared before the first reopen below, so without hardware that reopen sees a closed control
    // panel.
    if (!model->m_instrument.hardwareActive) model->m_profile.cPanOpen = 0;
    if (!g_panelsReopened) {
        // The panels that were open at the last close reopen here, once.
        g_panelsReopened = true;
        m_readouts->ReopenAxisPanel();
        m_controlPanel->Reopen();
    }
}

void CTessarinView::SyncPanels() {
    // The run flag drops to 0 before the panels take the new or loaded data.
    if (m_run) m_run->running = 0;
    m_readouts->SyncAxisPanel();
    m_controlPanel->SyncAndShow();
    m_traceMap->RefreshTraceMap();
    m_traceMap->TakeTraceMapFromDialog();
}

void CTessarinView::RedrawAllViews() {
    if (CDocument* doc = CView::GetDocument()) doc->UpdateAllViews(nullptr);
}

void CTessarinView::EditComment() {
    if (CDocument* doc = CView::GetDocument()) {
        doc->OnCmdMsg(ID_FILE_COMMENT, CmdRequest::Execute, nullptr);
    }
}

bool CTessarinView::OnCmdMsg(UINT id, CmdRequest request, CCmdUI* ui) {
    // Only Execute requests other than Stop are gated: when the stopped run cannot finish its end,
    // the command counts as handled and never reaches the base. Update requests always pass.
    if (request == CmdRequest::Execute && id != ID_STOP_MEAS && !EndStoppedRun()) return true;
    return CFormView::OnCmdMsg(id, request, ui);
}

bool CTessarinView::EndStoppedRun() {
    // With no run control there is nothing to end.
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
    m_controlPanel->UpdateCaption();
}

bool CTessarinView::AcceptDroppedFile() {
    return !m_run || m_run->AcceptDroppedFile();
}

void CTessarinView::RecordAndClosePanels() {
    CHistogram* model = Model();
    if (!model) return;
    m_traceMap->Close();
    // The trace map closes first; the two flags come from what the owners report as they close
    // their panels.
    model->m_profile.cPanOpen = m_controlPanel->CloseForExit();
    model->m_profile.axisPanOpen = m_readouts->CloseAxisPanelForExit();
}

void CTessarinView::OnTimer(UINT_PTR id) {
    if (m_run) m_run->OnTimer(static_cast<int>(id));
}

void CTessarinView::OnDestroy() {
    m_readouts->CloseWindows();
    // The read-out windows and the run control close while the view's window still exists.
    if (m_run) m_run->OnClose();
    CFormView::OnDestroy();
}

HBRUSH CTessarinView::OnCtlColor(HDC dc, HWND control, UINT ctlType) {
    // The plot frame's static only draws its edge; the plot under it shows through.
    if (::GetDlgCtrlID(control) == IDC_PLOT_FRAME)
        return static_cast<HBRUSH>(::GetStockObject(NULL_BRUSH));
    if (::GetDlgCtrlID(control) == IDC_COMMENT) {
        ::SetBkColor(dc, RGB(255, 255, 255));
        // The view keeps owning the brush; the text background is set to the same white.
        return m_whiteBrush;
    }
    return CFormView::OnCtlColor(dc, control, ctlType);
}

BOOL CTessarinView::OnPreparePrinting(CPrintInfo* info) {
    // The page count must be set before DoPreparePrinting shows the print dialog.
    info->SetMaxPage(static_cast<UINT>(m_printing->GetPrintPageCount()));
    return DoPreparePrinting(info);
}

void CTessarinView::OnPrint(CDC& dc, CPrintInfo& info) {
    m_printing->Print(dc, info);
}

BOOL CTessarinView::PreTranslateMessage(MSG* msg) {
    // The data cursor's keys go to the read-outs before the form's own dialog translation.
    if (m_readouts->TranslateCursorKey(*msg)) return TRUE;
    return CFormView::PreTranslateMessage(msg);
}
