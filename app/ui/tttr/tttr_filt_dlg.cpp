// The window of the filtered time-tagged mode dialog.
#include "tttr_filt_dlg.h"

#include <cstdio>

#include "beep.h"
#include "data_exchange_float.h"
#include "efs_file.h"
#include "file_dialog.h"
#include "histogram.h"
#include "ini_profile.h"
#include "resource.h"
#include "shorten_exponent.h"
#include "spin_notify.h"
#include "text_file_save.h"

namespace {

// Index i of these three arrays is input i; only inputs below InputChannels() get enabled boxes.
constexpr int kUseBoxes[2] = {IDC_FILT_USE_CH1, IDC_FILT_USE_CH2};
constexpr int kPassBoxes[2] = {IDC_FILT_PASS_CH1, IDC_FILT_PASS_CH2};
constexpr int kChannelLabels[2] = {IDC_FILT_CH1_LABEL, IDC_FILT_CH2_LABEL};
// Length of a test measurement in milliseconds: 360000000 ms is 360000 s, or 100 hours, so a test
// runs until OnTestStop or OnCancel.
constexpr int kTestMeasMs = 360000000;

std::string FolderOf(const std::string& path) {
    // Both separators count; a path without one gives an empty folder, for example
    // "C:\\data\\a.ini" gives "C:\\data".
    const size_t slash = path.find_last_of("\\/");
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

}  // namespace

CTTTRFilt::CTTTRFilt(CWnd* parent) : CTTTRRun("TTTRFiltered", IDD_TTTR_FILT, parent) {
    AddCommand(IDC_TTTR_T2, [this] { OnModeSwitch(2); });
    AddCommand(IDC_TTTR_T3, [this] { OnModeSwitch(3); });
    AddCommand(IDC_FILT_LOAD, [this] { OnLoadFilterFile(); });
    AddCommand(IDC_FILT_SAVE, [this] { OnSaveFilterFile(); });
    AddCommand(IDC_FILT_TEST_RUN, [this] { OnTestRun(); });
    AddCommand(IDC_FILT_TEST_STOP, [this] { OnTestStop(); });
}

void CTTTRFilt::SetFilterSettings(const ts770::FilterModelSettings& s) {
    // Picoseconds become nanoseconds for the edit: 5000 ps shows as 5 ns.
    m_timeRangeNs = static_cast<float>(s.timeRangePs / 1000.0);
    m_matchCount = s.matchCount;
    m_form.syncUse = s.syncUse != 0;
    m_form.syncPass = s.syncPass != 0;
    m_form.inverse = s.inverse != 0;
    m_form.enable = s.enable != 0;
    for (int i = 0; i < ts770::kFilterBoxChannels; ++i) {
        // Bit i of each mask sets input i's box, so a use mask of 2 ticks only the second input.
        m_form.chanUse[i] = ((s.chanUseBits >> i) & 1) != 0;
        m_form.chanPass[i] = ((s.chanPassBits >> i) & 1) != 0;
    }
}

int CTTTRFilt::InputChannels() const {
    return m_pModel != nullptr ? m_pModel->m_instrument.numInputChannels : 0;
}

BOOL CTTTRFilt::OnInitDialog() {
    CTTTRRun::OnInitDialog();
    m_pModel->m_tttr.eventFilterRows = 1;
    // Boxes of inputs the instrument lacks stay clear and disabled.
    for (int i = 0; i < ts770::kFilterBoxChannels; ++i) {
        // Both the use and pass flags are cleared for inputs the instrument does not have, so they
        // are never sent.
        if (i >= InputChannels()) m_form.chanUse[i] = m_form.chanPass[i] = false;
    }
    ShowBoxes();
    EnableFilterControls(true);
    EnableSyncBoxes();
    ::SendDlgItemMessageA(m_hWnd, IDC_FILT_RANGE_SPIN, UDM_SETRANGE32, 0, 1000);
    ::SendDlgItemMessageA(m_hWnd, IDC_FILT_MATCH_SPIN, UDM_SETRANGE32, 0, 1000);
    ClearTestReadouts();
    ::EnableWindow(::GetDlgItem(m_hWnd, IDC_FILT_TEST_STOP), FALSE);
    UpdateData(FALSE);
    return FALSE;
}

void CTTTRFilt::DoDataExchange(CDataExchange* dx) {
    CTTTRRun::DoDataExchange(dx);
    DDX_Text(dx, IDC_FILT_RANGE, m_timeRangeNs);
    // The time range is entered in nanoseconds, from 0 to 160.
    DDV_MinMaxFloat(dx, m_timeRangeNs, 0.0f, 160.0f);
    DDX_Text(dx, IDC_FILT_MATCH, m_matchCount);
    DDV_MinMaxInt(dx, m_matchCount, ts770::kFilterMatchCountMin, ts770::kFilterMatchCountMax);
}

void CTTTRFilt::ReadBoxes() {
    auto checked = [this](int id) { return IsDlgButtonChecked(m_hWnd, id) == BST_CHECKED; };
    m_form.syncUse = checked(IDC_FILT_USE_SYNC);
    m_form.syncPass = checked(IDC_FILT_PASS_SYNC);
    m_form.inverse = checked(IDC_FILT_INVERSE);
    m_form.enable = checked(IDC_FILT_ENABLE);
    for (int i = 0; i < ts770::kFilterBoxChannels; ++i) {
        m_form.chanUse[i] = checked(kUseBoxes[i]);
        m_form.chanPass[i] = checked(kPassBoxes[i]);
    }
}

void CTTTRFilt::ShowBoxes() {
    auto tick = [this](int id, bool on) {
        CheckDlgButton(m_hWnd, id, on ? BST_CHECKED : BST_UNCHECKED);
    };
    tick(IDC_FILT_USE_SYNC, m_form.syncUse);
    tick(IDC_FILT_PASS_SYNC, m_form.syncPass);
    tick(IDC_FILT_INVERSE, m_form.inverse);
    tick(IDC_FILT_ENABLE, m_form.enable);
    for (int i = 0; i < ts770::kFilterBoxChannels; ++i) {
        tick(kUseBoxes[i], m_form.chanUse[i]);
        tick(kPassBoxes[i], m_form.chanPass[i]);
    }
}

// Validates the edits, reads the boxes into m_form, then writes the edits back; on a validation
// failure the boxes are left unread and false is returned.
bool CTTTRFilt::TakeValues() {
    if (!UpdateData(TRUE)) return false;
    ReadBoxes();
    UpdateData(FALSE);
    return true;
}

void CTTTRFilt::EnableFilterControls(bool on) {
    for (int id :
         {IDC_FILT_LOAD, IDC_FILT_SAVE, IDC_FILT_RANGE, IDC_FILT_RANGE_SPIN, IDC_FILT_MATCH,
          IDC_FILT_MATCH_SPIN, IDC_FILT_INVERSE, IDC_FILT_ENABLE, static_cast<int>(IDOK)}) {
        ::EnableWindow(::GetDlgItem(m_hWnd, id), on);
    }
    for (int i = 0; i < ts770::kFilterBoxChannels; ++i) {
        // Existing inputs follow on; labels show only whether the input exists and stay enabled
        // while running.
        const BOOL exists = on && i < InputChannels();
        ::EnableWindow(::GetDlgItem(m_hWnd, kUseBoxes[i]), exists);
        ::EnableWindow(::GetDlgItem(m_hWnd, kPassBoxes[i]), exists);
        ::EnableWindow(::GetDlgItem(m_hWnd, kChannelLabels[i]), i < InputChannels());
    }
}

void CTTTRFilt::EnableSyncBoxes() {
    // The sync boxes are enabled only in T2 mode.
    for (int id : {IDC_FILT_SYNC_LABEL, IDC_FILT_USE_SYNC, IDC_FILT_PASS_SYNC}) {
        ::EnableWindow(::GetDlgItem(m_hWnd, id), IsT2());
    }
}

void CTTTRFilt::ClearTestReadouts() {
    SetDlgItemText(IDC_FILT_INPUT_RATE, "");
    SetDlgItemText(IDC_FILT_OUTPUT_RATE, "");
}

int CTTTRFilt::ApplyFilter() {
    if (m_filterApi == nullptr) return 0;
    // The edit values are copied into the form here, so callers must take them first, as
    // TakeValues does.
    m_form.timeRangeNs = m_timeRangeNs;
    m_form.matchCount = m_matchCount;
    ts770::FilterModelSettings settings;
    const HardwareSettings& hw = m_pModel->m_hw;
    // The result struct starts from the hardware's current sync bits before the call fills it.
    settings.syncUse = hw.filterUseSync;
    settings.syncPass = hw.filterPassSync;
    const ts770::FilterApplyResult result = ts770::ApplyFilterSettings(
        *m_filterApi, m_form, IsT2(), &m_firstApply, &ts770::ProcessFilterLastSent(), &settings);
    // On failure the error is reported and neither the hardware settings nor the profile copy
    // changes.
    if (!result.ok) {
        m_pModel->ReportApiError(result.error);
        return 0;
    }
    // After success the hardware state and the profile both hold exactly what was applied.
    HardwareSettings& live = m_pModel->m_hw;
    live.filterUseMask = settings.chanUseBits;
    live.filterPassMask = settings.chanPassBits;
    live.filterUseSync = settings.syncUse;
    live.filterPassSync = settings.syncPass;
    live.filterInverse = settings.inverse;
    live.filterEnable = settings.enable;
    live.filterTimeRange = settings.timeRangePs;
    live.filterMatchCount = settings.matchCount;
    ProfileSettings& profile = m_pModel->m_profile;
    profile.filtUseMask = settings.chanUseBits;
    profile.filtPassMask = settings.chanPassBits;
    profile.filtUseSync = settings.syncUse;
    profile.filtPassSync = settings.syncPass;
    profile.filtInvertedLogic = settings.inverse;
    profile.filtEnableFilter = settings.enable;
    profile.filtTimeRange = settings.timeRangePs;
    profile.filtMatchCount = settings.matchCount;
    return 1;
}

int CTTTRFilt::PrepareRun() {
    if (!CTTTRRun::PrepareRun()) return 0;  // the correlator feed off
    // The filter is taken from the dialog and applied before the run starts; a validation or apply
    // failure stops the start.
    if (!TakeValues() || !ApplyFilter()) return 0;
    ::EnableWindow(::GetDlgItem(m_hWnd, IDC_FILT_TEST_RUN), FALSE);
    // The filter cannot be edited or tested while a recording runs; OnRunStopped undoes both.
    EnableFilterControls(false);
    return 1;
}

void CTTTRFilt::OnRunStopped() {
    ::EnableWindow(::GetDlgItem(m_hWnd, IDC_FILT_TEST_RUN), TRUE);
    ::EnableWindow(::GetDlgItem(m_hWnd, IDC_TTTR_START), TRUE);
    EnableFilterControls(true);
}

void CTTTRFilt::OnOK() {
    if (TakeValues()) ApplyFilter();
}

void CTTTRFilt::OnModeSwitch(int mode) {
    // Also guards the mode buttons, which OnTestRun disables during a test.
    if (m_testRun) return;  // the radios are off during a test
    const int before = m_mode;
    CTTTRRun::OnModeRadio(mode);
    EnableSyncBoxes();
    // After a mode change the next apply counts as a first apply again.
    if (m_mode != before) m_firstApply = 1;
}

void CTTTRFilt::OnTestRun() {
    if (m_filterApi == nullptr || !TakeValues()) return;
    // The apply result is ignored, so the test starts with whatever the instrument already holds.
    ApplyFilter();  // a failed apply has shown its error; the test goes on
    int rc = m_filterApi->SetFilterTestMode(1);
    // Each call runs only if the one before succeeded, and the first negative code is reported.
    if (rc >= 0) rc = m_filterApi->StartMeas(kTestMeasMs);
    if (rc < 0) {
        m_pModel->ReportApiError(rc);
        return;
    }
    // The flag is set only after both calls succeed; it lets OnIdleTick poll rates and makes
    // OnCancel stop the test.
    m_testRun = 1;
    ::EnableWindow(::GetDlgItem(m_hWnd, IDC_FILT_TEST_RUN), FALSE);
    ::EnableWindow(::GetDlgItem(m_hWnd, IDC_FILT_TEST_STOP), TRUE);
    for (int id : {IDC_TTTR_START, IDC_TTTR_T2, IDC_TTTR_T3}) {
        ::EnableWindow(::GetDlgItem(m_hWnd, id), FALSE);
    }
}

void CTTTRFilt::OnIdleTick() {
    if (!m_testRun || m_filterApi == nullptr) return;
    int inSync = 0, outSync = 0;
    int inRates[8] = {}, outRates[8] = {};
    int rc = m_filterApi->GetFilterInputRates(&inSync, inRates);
    if (rc >= 0) rc = m_filterApi->GetFilterOutputRates(&outSync, outRates);
    // A failed read ends polling and clears the readouts, but sends nothing to the instrument.
    if (rc < 0) {
        m_testRun = 0;
        ClearTestReadouts();
        m_pModel->ReportApiError(rc);
        return;
    }
    const int n = InputChannels();
    SetDlgItemText(IDC_FILT_INPUT_RATE, FormatShortExponent(static_cast<double>(
                                            ts770::FilterTestTotal(inSync, inRates, n, IsT2()))));
    SetDlgItemText(IDC_FILT_OUTPUT_RATE,
                   FormatShortExponent(
                       static_cast<double>(ts770::FilterTestTotal(outSync, outRates, n, IsT2()))));
}

void CTTTRFilt::OnTestStop() {
    if (m_filterApi == nullptr) return;
    int rc = m_filterApi->StopMeas();
    if (rc >= 0) rc = m_filterApi->SetFilterTestMode(0);
    // On failure the flag and buttons stay as they are, so Stop can be pressed again.
    if (rc < 0) {
        m_pModel->ReportApiError(rc);
        return;
    }
    m_testRun = 0;
    ClearTestReadouts();
    ::EnableWindow(::GetDlgItem(m_hWnd, IDC_FILT_TEST_RUN), TRUE);
    ::EnableWindow(::GetDlgItem(m_hWnd, IDC_FILT_TEST_STOP), FALSE);
    for (int id : {IDC_TTTR_START, IDC_TTTR_T2, IDC_TTTR_T3}) {
        ::EnableWindow(::GetDlgItem(m_hWnd, id), TRUE);
    }
}

void CTTTRFilt::OnCancel() {
    // A running test's measurement ends and the instrument leaves test mode before the
    // dialog goes, so the next mode does not start on a counting instrument.
    if (m_testRun && m_filterApi != nullptr) {
        m_filterApi->StopMeas();
        m_filterApi->SetFilterTestMode(0);
        m_testRun = 0;
    }
    CTTTRRun::OnCancel();
}

// The window goes once the run's threads have ended, while the instrument is still in
// T2 or T3. The filter goes off with it: the other time-tagged dialogs record without
// filter rows in their headers, so an instrument left filtering would drop photons from
// their files (and correlations) without a trace. The next first apply sends all.
void CTTTRFilt::OnDestroy() {
    if (m_filterApi != nullptr && m_filterApi->EnableEventFilter(0) >= 0) {
        // The cached state is cleared only when the instrument accepted the disable, so it keeps
        // matching the hardware.
        ts770::ProcessFilterLastSent().enable = 0;
    }
    CTTTRRun::OnDestroy();
}

bool CTTTRFilt::OnNotify(const NMHDR& header, LRESULT* result) {
    SpinClick click;
    if (!ReadSpinClick(header, &click) ||
        (click.id != IDC_FILT_RANGE_SPIN && click.id != IDC_FILT_MATCH_SPIN)) {
        return CTTTRRun::OnNotify(header, result);
    }
    *result = 1;  // the values step here; the spin keeps its position
    // A click with invalid typed values is still counted as handled, so the spin does not move.
    if (!UpdateData(TRUE)) return true;
    // Up is a positive step (the spins' ranges run upward).
    bool beep = false;
    if (click.id == IDC_FILT_RANGE_SPIN) {
        m_timeRangeNs = ts770::FilterTimeRangeSpin(m_timeRangeNs, click.delta, &beep);
    } else {
        m_matchCount = ts770::FilterMatchCountSpin(m_matchCount, click.delta, &beep);
    }
    if (beep) AfxBeep();
    UpdateData(FALSE);
    return true;
}

void CTTTRFilt::OnSaveFilterFile() {
    if (!TakeValues()) return;
    // Applying first makes the saved file match the instrument; an apply failure does not stop the
    // save.
    ApplyFilter();
    FileDialogRequest request;
    request.save = true;
    request.defaultExt = "efs";
    request.fileName = "default";
    request.filter = "Tessarin 770 Event Filter Settings (*.efs)|*.efs||";
    request.flags = OFN_OVERWRITEPROMPT;
    request.initialDir = FolderOf(m_pModel->m_profile.lastPath);
    request.owner = m_hWnd;
    const FileDialogResult chosen = AfxRunFileDialog(request);
    if (!chosen.ok) return;
    // Only the form and the mode go into the file; the text is timestamped by BuildEfsStamp.
    const std::string text = ts770::FormatEfsText(m_form, IsT2(), ts770::BuildEfsStamp());
    switch (ts770::SaveTextFile(chosen.path, text)) {
        case ts770::TextSaveResult::Saved:
            break;
        case ts770::TextSaveResult::CannotOpen:
            ShowMessage("Cannot open " + chosen.path);
            break;
        case ts770::TextSaveResult::WriteFailed:
            ShowMessage("Cannot write " + chosen.path);
            break;
    }
}

void CTTTRFilt::OnLoadFilterFile() {
    // The form is first filled from the dialog, so the file's keys are laid over the current
    // values.
    if (!UpdateData(TRUE)) return;
    ReadBoxes();
    FileDialogRequest request;
    request.defaultExt = "efs";
    request.fileName = "*.efs";
    request.filter = "Tessarin 770 Event Filter Settings(*.efs)|*.efs ||";
    request.initialDir = FolderOf(m_pModel->m_profile.lastPath);
    request.owner = m_hWnd;
    const FileDialogResult chosen = AfxRunFileDialog(request);
    if (!chosen.ok) return;
    std::string text;
    if (!ts770::ReadWholeFile(chosen.path, &text)) {
        ShowMessage("Cannot open " + chosen.path);
        return;
    }
    m_form.timeRangeNs = m_timeRangeNs;
    m_form.matchCount = m_matchCount;
    std::string message;
    const bool complete = ts770::LoadEfsText(text, chosen.path, InputChannels(), &m_form, &message);
    // The keys read before a failing one have taken effect.
    m_timeRangeNs = m_form.timeRangeNs;
    m_matchCount = m_form.matchCount;
    // The loaded values are only shown here; they reach the instrument at the next OK, run or
    // test.
    ShowBoxes();
    UpdateData(FALSE);
    if (!complete) ShowMessage(message);
}
