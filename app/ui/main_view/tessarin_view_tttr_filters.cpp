// The main view's filtered and correlating time-tagged modes: each opens its dialog
// over the instrument in T2 or T3 mode and sets the instrument up for histogramming again
// afterwards.
#include "filter_device_api.h"
#include "histogram.h"
#include "resource.h"
#include "tessarin_view.h"
#include "tttr_corr_dlg.h"
#include "tttr_filt_dlg.h"
#include "view_run_ui.h"

namespace {

// Status pane texts while a dialog is open (the blanks centre them).
constexpr const char kCorrelationStatus[] = "                       TTTR CORRELATION   ";
constexpr const char kFilteredStatus[] = "                     FILTERED TTTR MODE   ";

ts770::FilterModelSettings LiveFilterSettings(const HardwareSettings& hw) {
    ts770::FilterModelSettings s;
    s.chanUseBits = hw.filterUseMask;
    s.chanPassBits = hw.filterPassMask;
    s.syncUse = hw.filterUseSync;
    s.syncPass = hw.filterPassSync;
    s.inverse = hw.filterInverse;
    s.enable = hw.filterEnable;
    s.timeRangePs = hw.filterTimeRange;
    s.matchCount = hw.filterMatchCount;
    return s;
}

}  // namespace

void CTessarinView::AddTTTRVariantCommands() {
    AddCommand(ID_TTTR_CORRELATION, [this] { OnTTTRCorrelation(); });
    AddCommand(ID_FILTERED_TTTR, [this] { OnFilteredTTTR(); });
    for (UINT id : {ID_TTTR_CORRELATION, ID_FILTERED_TTTR}) {
        AddUpdate(id, [this](CCmdUI& ui) { ui.Enable(TTTRCommandEnabled()); });
    }
}

void CTessarinView::OnTTTRCorrelation() {
    CTTTRCorr dialog(this);
    RunTTTRVariantDialog(dialog, kCorrelationStatus);
}

void CTessarinView::OnFilteredTTTR() {
    CHistogram* model = Model();
    if (model == nullptr) return;
    CTTTRFilt dialog(this);
    dialog.SetFilterSettings(LiveFilterSettings(model->m_hw));
    dialog.m_filterApi = &ts770::ProgramFilterDeviceApi();
    RunTTTRVariantDialog(dialog, kFilteredStatus);
}

void CTessarinView::RunTTTRVariantDialog(CTTTRRun& dialog, const char* statusText) {
    if (!PrepareTTTRDialog(statusText)) return;
    CHistogram* model = Model();
    dialog.m_pModel = model;
    dialog.m_acquisitionTime = model->m_profile.tttrTacq / 1000.0;
    dialog.m_mode = model->m_profile.tttrMeasMode == kMeasModeT3 ? kMeasModeT3 : kMeasModeT2;
    dialog.m_folder = model->m_profile.lastPathTTTRMode;
    dialog.DoModal();
    ReconfigureAfterTTTRDialog();
}
