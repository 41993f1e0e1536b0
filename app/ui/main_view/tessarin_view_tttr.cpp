// The main view's time-tagged recording command: the TTTR mode dialog runs modally
// with the view's idle timer stopped and its rate read-outs off, and afterwards the
// instrument goes back to histogramming mode.
#include "histogram.h"
#include "main_frame.h"
#include "resource.h"
#include "run_control.h"
#include "tessarin_view.h"
#include "tttr_run_dlg.h"
#include "view_run_ui.h"

namespace {
const char kTTTRModeStatus[] = "                          TTTR MODE   ";
}  // namespace

void CTessarinView::AddTTTRCommands() {
    AddCommand(ID_TTTR_MODE, [this] { OnTTTRMode(); });
    AddUpdate(ID_TTTR_MODE, [this](CCmdUI& ui) { ui.Enable(TTTRCommandEnabled()); });
}

bool CTessarinView::TTTRCommandEnabled() const {
    return m_run && m_run->CommandEnabled(kCmdTTTRMode, false) == 1;
}

bool CTessarinView::PrepareTTTRDialog(const char* statusText) {
    CHistogram* model = Model();
    // A histogram measurement owns the instrument: the command waits for its end.
    if (model == nullptr || !TTTRCommandEnabled()) return false;
    // A histogram run stopped by Stop ends at the measurement timer's next tick: it
    // ends here, before the dialog takes the instrument (that tick would otherwise
    // come inside the dialog and stop the instrument under the recording).
    if (!EndStoppedRun()) return false;
    m_runUi->CloseDataCursor();
    model->m_tttr.subMode = kSubModeTimed;
    model->m_profile.tttrSubMode = 0;
    m_runUi->KillTimer(kIdleTimer);
    m_runUi->EnableReadout(kSyncReadout, false);
    m_runUi->EnableReadout(kInputReadout, false);
    m_runUi->SetWarningIcon("");
    m_runUi->SetStatusText(statusText);
    return true;
}

void CTessarinView::OnTTTRMode() {
    if (!PrepareTTTRDialog(kTTTRModeStatus)) return;
    CHistogram* model = Model();
    CTTTRRun dialog(this);
    dialog.m_pModel = model;
    // Seconds with their fraction: a time of 1500 ms stays 1.5 s (START rounds back).
    dialog.m_acquisitionTime = model->m_tttr.acquisitionTime / 1000.0;
    dialog.m_mode = model->m_tttr.mode == kMeasModeT3 ? kMeasModeT3 : kMeasModeT2;
    dialog.m_folder = model->m_profile.lastPathTTTRMode;
    dialog.DoModal();
    ReconfigureAfterTTTRDialog();
}

void CTessarinView::ReconfigureAfterTTTRDialog() {
    // An instrument lost during the dialog has been told; the program stays without it
    // until the user asks for it again (General Settings), with no search of its own.
    CMainFrame* frame = MainFrame();
    if (frame && frame->InstrumentGone()) return;
    m_run->ReconfigureHardware();
}
