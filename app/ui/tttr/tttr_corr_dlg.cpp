// The window of the correlating time-tagged mode dialog.
#include "tttr_corr_dlg.h"

#include <cstring>
#include <string>

#include "beep.h"
#include "control_access.h"
#include "cor_export.h"
#include "corr_plot_math.h"
#include "correlator_engine.h"
#include "data_exchange_float.h"
#include "file_dialog.h"
#include "histogram.h"
#include "instrument_api.h"
#include "profile_read.h"
#include "resource.h"
#include "spin_notify.h"
#include "text_file_save.h"
#include "tttr_ring.h"

namespace {

// Profile section holding every key that ReadProfile and WriteProfile use; it is the same text the
// constructor passes to the base dialog.
constexpr const char* kSection = "TTTRCorrelation";
// Shown by PrepareRun and OnOK when both m_maskA and m_maskB are zero.
constexpr const char* kNoChannelsText =
    "Corr(Ax,Bx) is incomplete.\nYou must tick at least one channel.";
constexpr const char* kUnsavedText =
    "The correlation results have not been saved.\nWould you like to save them now?";
constexpr const char* kCorrelatorFailedText =
    "The real-time correlator could not be set up (out of memory?).";
// Order matters: EnableChannelBoxes maps index i to input i % 2, so A1 and B1 belong to the first
// input and A2 and B2 to the second.
constexpr int kChannelBoxes[4] = {IDC_CORR_A1, IDC_CORR_A2, IDC_CORR_B1, IDC_CORR_B2};
// Box i stands for bit i of the plot's m_showMask, matching the bit values noted on that field.
constexpr int kShowBoxes[3] = {IDC_CORR_SHOW_AA, IDC_CORR_SHOW_BB, IDC_CORR_SHOW_AB};
// Item i carries 2 << i as its data, so the data equals the text: index 2 gives 8, the count
// CorrInit receives as 2 << m_pointsIndex.
constexpr const char* kPointItems[5] = {"2", "4", "8", "16", "32"};
constexpr UINT kPlotId = 0x5301;

// Header fields are fixed-size char arrays that may fill their whole size without a terminator;
// strnlen stops at size, so such a field yields exactly size characters and never reads past it.
std::string HeaderText(const char* field, size_t size) {
    return std::string(field, strnlen(field, size));
}

}  // namespace

// Both radio buttons only flip m_accumulate, and all four channel boxes and all three show boxes
// share one handler each, which re-reads every box of its group.
CTTTRCorr::CTTTRCorr(CWnd* parent) : CTTTRRun("TTTRCorrelation", IDD_TTTR_CORR, parent) {
    AddCommand(IDC_CORR_INT, [this] { m_accumulate = 1; });
    AddCommand(IDC_CORR_OSC, [this] { m_accumulate = 0; });
    AddCommand(IDC_CORR_RESET, [this] { OnReset(); });
    AddCommand(IDC_CORR_SAVE, [this] { OnSaveResults(); });
    for (int id : kChannelBoxes) AddCommand(id, [this] { OnChannelBox(); });
    for (int id : kShowBoxes) AddCommand(id, [this] { OnShowBox(); });
}

CTTTRCorr::~CTTTRCorr() {
    // No compute pass may still write into this dialog's arrays once they are gone.
    if (m_correlatorSet) CorrWaitIdle();
}

// Without a model this gives 0, which disables every channel box and leaves CorrMaskForChannels no
// inputs to keep.
int CTTTRCorr::InputChannels() const {
    return m_pModel != nullptr ? m_pModel->m_instrument.numInputChannels : 0;
}

BOOL CTTTRCorr::OnInitDialog() {
    CTTTRRun::OnInitDialog();
    m_unsaved = 0;
    // The spins' own positions are never used: OnNotify steps the bound values itself and returns
    // 1, so a two-value range only has to let each spin send clicks.
    for (int id : {IDC_CORR_XMIN_SPIN, IDC_CORR_XMAX_SPIN, IDC_CORR_YMIN_SPIN, IDC_CORR_YMAX_SPIN,
                   IDC_CORR_UPDATE_SPIN}) {
        ::SendDlgItemMessageA(m_hWnd, id, UDM_SETRANGE32, 0, 1);
    }
    HWND combo = ::GetDlgItem(m_hWnd, IDC_CORR_POINTS);
    // CB_ADDSTRING returns the new item's index, which is then used to attach that item's point
    // count.
    for (int i = 0; i < 5; ++i) {
        const LRESULT item =
            ::SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(kPointItems[i]));
        ::SendMessageA(combo, CB_SETITEMDATA, item, 2 << i);
    }
    // Must come before CorrInit and the check boxes below, since it sets m_pointsIndex, the
    // channel masks, the show mask and the axis limits they use.
    ReadProfile();

    // The empty plot's lag grid: T3 records in units of 25 ns.
    m_plot.m_data = ts770::CorrDisplay{};
    m_params = {kCorrFormatT3, 1.0, 25e-9};
    // Masks 1 and 1 give the idle plot a lag grid before any run; a failing result leaves a lag
    // count of 0 but the tau array is still copied.
    const int lags = CorrInit(1, m_params.format, m_params.subsampling, m_params.unit, m_tau.data(),
                              m_gAA.data(), m_gAB.data(), m_gBB.data(), m_gBA.data(), &m_startTime,
                              &m_timeSpan, &m_nA, &m_nB, 2 << m_pointsIndex, 1, 1);
    // Set even when CorrInit fails, so the destructor always waits once the correlator has been
    // given this dialog's arrays.
    m_correlatorSet = true;
    m_plot.m_data.lagCount = lags > 0 ? lags : 0;
    for (int i = 0; i < ts770::kCorrMaxLags; ++i) m_plot.m_data.tau[i] = m_tau[i];
    if (m_pModel != nullptr) m_plot.m_grid = m_pModel->m_profile.grid;
    // Created after m_data and m_grid are filled, so the first paint already has the lag grid.
    m_plot.CreateOver(*this, IDC_CORR_PLOT, kPlotId);

    CheckRadioButton(m_hWnd, IDC_CORR_OSC, IDC_CORR_INT,
                     m_accumulate ? IDC_CORR_INT : IDC_CORR_OSC);
    CheckDlgButton(m_hWnd, IDC_CORR_A1, (m_maskA & 1) ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(m_hWnd, IDC_CORR_A2, (m_maskA & 2) ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(m_hWnd, IDC_CORR_B1, (m_maskB & 1) ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(m_hWnd, IDC_CORR_B2, (m_maskB & 2) ? BST_CHECKED : BST_UNCHECKED);
    EnableChannelBoxes(true);
    for (int i = 0; i < 3; ++i) {
        CheckDlgButton(m_hWnd, kShowBoxes[i],
                       (m_plot.m_showMask >> i) & 1 ? BST_CHECKED : BST_UNCHECKED);
    }
    ::EnableWindow(::GetDlgItem(m_hWnd, IDC_CORR_SAVE), FALSE);
    UpdateData(FALSE);
    // FALSE tells the dialog framework that focus is not to be set by default.
    return FALSE;
}

void CTTTRCorr::ReadProfile() {
    ProfileStore* store = m_pModel != nullptr ? m_pModel->Services().profile : nullptr;
    // Without a profile store every setting keeps its member default.
    if (store == nullptr) return;
    m_pointsIndex = ReadIntInRange(*store, kSection, "CorrPointsIdx", 2, 0, 4, 2);
    const ts770::CorrAxisLimits limits = ts770::CorrStoredAxisLimits(
        ReadIntInRange(*store, kSection, "CorrXMin", -7, -7, -1, -7),
        ReadIntInRange(*store, kSection, "CorrXMax", -1, -7, -1, -1),
        ReadFloatInRange(*store, kSection, "CorrYMin", -1.0f, 100.0f, -1.0f),
        ReadFloatInRange(*store, kSection, "CorrYMax", -1.0f, 100.0f, 5.0f));
    m_plot.m_lagMinExp = limits.lagMinExp;
    m_plot.m_lagMaxExp = limits.lagMaxExp;
    m_plot.m_gMin = limits.gMin;
    m_plot.m_gMax = limits.gMax;
    m_accumulate = ReadIntInRange(*store, kSection, "CorrOscInt", 1, 0, 1, 1);
    const int channels = InputChannels();
    // Stored masks are cut down to the inputs the instrument has, so a mask saved on a two-input
    // instrument cannot tick a missing input.
    m_maskA = ts770::CorrMaskForChannels(
        ReadIntInRange(*store, kSection, "RtMask1", 1, 0, 0xFFFF, 1), channels);
    m_maskB = ts770::CorrMaskForChannels(
        ReadIntInRange(*store, kSection, "RtMask2", 1, 0, 0xFFFF, 1), channels);
    m_plot.m_showMask = ReadIntInRange(*store, kSection, "Show", 7, 0, 7, 7);
    // Stored and edited as whole seconds from 1 to 10, then kept in a float.
    m_updateTime = static_cast<float>(ReadIntInRange(*store, kSection, "UpdateTime", 1, 1, 10, 1));
}

void CTTTRCorr::WriteProfile() {
    ProfileStore* store = m_pModel != nullptr ? m_pModel->Services().profile : nullptr;
    if (store == nullptr) return;
    // Takes the combo's current selection rather than m_pointsIndex; with no selection (-1) index
    // 2, the default, is written.
    const LRESULT points = ::SendDlgItemMessageA(m_hWnd, IDC_CORR_POINTS, CB_GETCURSEL, 0, 0);
    store->WriteProfileInt(kSection, "CorrPointsIdx", points >= 0 ? static_cast<int>(points) : 2);
    store->WriteProfileInt(kSection, "CorrXMin", m_plot.m_lagMinExp);
    store->WriteProfileInt(kSection, "CorrXMax", m_plot.m_lagMaxExp);
    ::WriteProfileFloat(*store, kSection, "CorrYMin", m_plot.m_gMin);
    ::WriteProfileFloat(*store, kSection, "CorrYMax", m_plot.m_gMax);
    store->WriteProfileInt(kSection, "CorrOscInt", m_accumulate);
    store->WriteProfileInt(kSection, "RtMask1", m_maskA);
    store->WriteProfileInt(kSection, "RtMask2", m_maskB);
    store->WriteProfileInt(kSection, "Show", m_plot.m_showMask);
    store->WriteProfileInt(kSection, "UpdateTime", static_cast<int>(m_updateTime));
}

void CTTTRCorr::DoDataExchange(CDataExchange* dx) {
    CTTTRRun::DoDataExchange(dx);
    DDX_CBIndex(dx, IDC_CORR_POINTS, m_pointsIndex);
    DDX_Text(dx, IDC_CORR_YMIN, m_plot.m_gMin);
    // The order is required: gMin is validated first because gMax's lower bound is gMin + 0.1, for
    // example gMin 2.0 allows gMax from 2.1 to 100.
    DDV_MinMaxFloat(dx, m_plot.m_gMin, -1.0f, 99.0f);
    DDX_Text(dx, IDC_CORR_YMAX, m_plot.m_gMax);
    DDV_MinMaxFloat(dx, m_plot.m_gMax, m_plot.m_gMin + 0.1f, 100.0f);
    DDX_Text(dx, IDC_CORR_XMIN, m_plot.m_lagMinExp);
    // gMin is capped at -2 so at least one decade remains, since lagMaxExp must lie between
    // lagMinExp + 1 and -1; for example -5 allows -4 to -1.
    DDV_MinMaxInt(dx, m_plot.m_lagMinExp, -7, -2);
    DDX_Text(dx, IDC_CORR_XMAX, m_plot.m_lagMaxExp);
    DDV_MinMaxInt(dx, m_plot.m_lagMaxExp, m_plot.m_lagMinExp + 1, -1);
    // The float goes through an int so the edit shows and validates whole seconds.
    int seconds = static_cast<int>(m_updateTime);
    DDX_Text(dx, IDC_CORR_UPDATE, seconds);
    DDV_MinMaxInt(dx, seconds, 1, 10);
    m_updateTime = static_cast<float>(seconds);
}

void CTTTRCorr::EnableChannelBoxes(bool on) {
    const int channels = InputChannels();
    for (int i = 0; i < 4; ++i) {
        ::EnableWindow(::GetDlgItem(m_hWnd, kChannelBoxes[i]), on && (i % 2) < channels);
    }
    ::EnableWindow(::GetDlgItem(m_hWnd, IDC_CORR_POINTS), on);
}

int CTTTRCorr::PrepareRun() {
    // Returning 0 keeps the recording from starting.
    if (m_maskA == 0 && m_maskB == 0) {
        ShowMessage(kNoChannelsText);
        return 0;
    }
    double syncRate = Session().idleSyncRate();
    // A zero idle sync rate falls back to a live count-rate read; without a usable instrument API
    // the sync stays 0 and PrepareCorrRun receives that.
    if (syncRate == 0) {
        int sync = 0;
        int rates[8] = {};
        if (InstrumentApi* api = control::UsableApi(*m_pModel)) api->GetAllCountRates(&sync, rates);
        syncRate = sync;
    }
    const ts770::CorrMode mode = m_mode == kMeasModeT2   ? ts770::CorrMode::T2
                                 : m_mode == kMeasModeT3 ? ts770::CorrMode::T3
                                               : ts770::CorrMode::Other;
    ts770::CorrRunParams params;
    // Any result but Ready stops the run; CorrPrepareMessage may give no text, and then nothing is
    // shown.
    const ts770::CorrPrepareResult prepared = ts770::PrepareCorrRun(
        m_maskA, m_maskB, mode, m_pModel->m_hw.baseResolution, syncRate, &params);
    if (prepared != ts770::CorrPrepareResult::Ready) {
        if (const char* text = ts770::CorrPrepareMessage(prepared)) ShowMessage(text);
        return 0;
    }
    // Sets the correlator up again with this run's format, timing and real masks; the idle grid
    // from OnInitDialog is replaced.
    const int lags = CorrInit(1, params.format, params.subsampling, params.unit, m_tau.data(),
                              m_gAA.data(), m_gAB.data(), m_gBB.data(), m_gBA.data(), &m_startTime,
                              &m_timeSpan, &m_nA, &m_nB, 2 << m_pointsIndex, m_maskA, m_maskB);
    if (lags <= 0) {
        // A recording with a dead correlator would show nothing; it does not start.
        SetCorrelatorFeed(0);
        ShowMessage(kCorrelatorFailedText);
        return 0;
    }
    // m_params changes only after a successful set-up, so UpdateResults always scales with
    // parameters the correlator was given.
    m_params = params;
    // Marks results as unsaved so OnCancel asks before closing.
    m_unsaved = 1;
    m_plot.m_data.lagCount = lags;
    SetCorrelatorFeed(1);
    CorrRequestReset();
    EnableChannelBoxes(false);
    m_plot.m_idleText = 0;
    ::EnableWindow(::GetDlgItem(m_hWnd, IDC_CORR_SAVE), TRUE);
    // Zero makes the first update interval count from the run's start.
    m_lastUpdateTick = 0;
    return 1;
}

void CTTTRCorr::OnRunTick(unsigned ticks) {
    const int t = static_cast<int>(ticks);
    // Between updates nothing is copied; with the default 1 s interval the plot changes about once
    // a second.
    if (!ts770::CorrUpdateDue(t, m_lastUpdateTick, m_updateTime)) return;
    UpdateResults();
    // Oscillating mode asks for a reset after each display, so each update covers one interval;
    // integrating mode keeps summing.
    if (!m_accumulate) CorrRequestReset();
    m_lastUpdateTick = t;
}

void CTTTRCorr::OnRunStopped() {
    EnableChannelBoxes(true);
}

void CTTTRCorr::UpdateResults() {
    // The copy runs while the correlator's abort flag is set, and the flag is cleared before the
    // repaint.
    CorrSetAbort(1);
    ts770::CorrDisplay& d = m_plot.m_data;
    for (int i = 0; i < ts770::kCorrMaxLags; ++i) {
        d.tau[i] = m_tau[i];
        d.gAA[i] = m_gAA[i];
        d.gBB[i] = m_gBB[i];
        // The cross curve is the mean of both directions: G(A,B) 1.2 and G(B,A) 1.0 show as 1.1.
        d.gAB[i] = (m_gAB[i] + m_gBA[i]) / 2;
    }
    d.startTime = m_params.subsampling * m_startTime;
    d.timeSpan = m_params.subsampling * m_timeSpan;
    d.nA = static_cast<unsigned>(m_nA);
    d.nB = static_cast<unsigned>(m_nB);
    // For example the idle parameters give 1.0 × 25e-9, a 25 ns lag step; times and resolution are
    // all scaled by the subsampling factor.
    d.tauResolution = m_params.subsampling * m_params.unit;
    d.countedShare = CorrCountedShare();
    CorrSetAbort(0);
    m_plot.Redraw();
}

void CTTTRCorr::OnReset() {
    // The reset is requested first, then the results are copied and repainted, and the update
    // timer restarts from zero.
    CorrRequestReset();
    UpdateResults();
    m_lastUpdateTick = 0;
}

void CTTTRCorr::OnOK() {
    // Enter does not close the dialog: a failed validation stops here, otherwise the values are
    // shown again as stored and the plot redrawn.
    if (!UpdateData(TRUE)) return;
    UpdateData(FALSE);
    UpdateResults();
    if (m_maskA == 0 && m_maskB == 0) ShowMessage(kNoChannelsText);
}

void CTTTRCorr::OnChannelBox() {
    auto on = [this](int id) { return IsDlgButtonChecked(m_hWnd, id) == BST_CHECKED; };
    // Bit 0 is the first input's box and bit 1 the second's, so ticking A1 and A2 gives a mask of
    // 3.
    m_maskA = (on(IDC_CORR_A1) ? 1 : 0) + (on(IDC_CORR_A2) ? 2 : 0);
    m_maskB = (on(IDC_CORR_B1) ? 1 : 0) + (on(IDC_CORR_B2) ? 2 : 0);
    ::InvalidateRect(::GetDlgItem(m_hWnd, IDC_CORR_GROUP), nullptr, TRUE);
}

// Only the mask changes here; the curves follow at the plot's next Redraw.
void CTTTRCorr::OnShowBox() {
    int mask = 0;
    for (int i = 0; i < 3; ++i) {
        if (IsDlgButtonChecked(m_hWnd, kShowBoxes[i]) == BST_CHECKED) mask |= 1 << i;
    }
    m_plot.m_showMask = mask;
}

HBRUSH CTTTRCorr::CtlColorHook(HDC dc, HWND control) {
    // Returns null for every control except the channel group box.
    if (::GetDlgCtrlID(control) != IDC_CORR_GROUP) return nullptr;
    ::SetTextColor(dc, m_maskA == 0 && m_maskB == 0 ? RGB(230, 0, 0) : RGB(0, 0, 0));
    ::SetBkColor(dc, ::GetSysColor(COLOR_BTNFACE));
    return ::GetSysColorBrush(COLOR_BTNFACE);
}

bool CTTTRCorr::OnNotify(const NMHDR& header, LRESULT* result) {
    SpinClick click;
    if (!ReadSpinClick(header, &click)) return CTTTRRun::OnNotify(header, result);
    switch (click.id) {
        case IDC_CORR_XMIN_SPIN:
        case IDC_CORR_XMAX_SPIN:
        case IDC_CORR_YMIN_SPIN:
        case IDC_CORR_YMAX_SPIN:
        case IDC_CORR_UPDATE_SPIN:
            *result = 1;  // the values step here; the spin keeps its position
            OnSpin(click.id, click.delta);
            return true;
        default:
            return CTTTRRun::OnNotify(header, result);
    }
}

void CTTTRCorr::OnSpin(int id, int delta) {
    // Typed values are taken first; if any edit fails validation the click is dropped.
    if (!UpdateData(TRUE)) return;
    bool beep = false;
    CCorrPlotWnd& p = m_plot;
    switch (id) {
        case IDC_CORR_YMIN_SPIN:
            p.m_gMin = ts770::CorrGMinSpin(p.m_gMin, p.m_gMax, delta, &beep);
            break;
        case IDC_CORR_YMAX_SPIN:
            p.m_gMax = ts770::CorrGMaxSpin(p.m_gMax, p.m_gMin, delta, &beep);
            break;
        case IDC_CORR_XMIN_SPIN:
            p.m_lagMinExp = ts770::CorrLagMinSpin(p.m_lagMinExp, p.m_lagMaxExp, delta, &beep);
            break;
        case IDC_CORR_XMAX_SPIN:
            p.m_lagMaxExp = ts770::CorrLagMaxSpin(p.m_lagMaxExp, p.m_lagMinExp, delta, &beep);
            break;
        default:
            m_updateTime = ts770::CorrUpdateTimeSpin(m_updateTime, delta, &beep);
            break;
    }
    // The step functions report through beep, and the beep sounds after the new value is stored.
    if (beep) AfxBeep();
    UpdateData(FALSE);
    // The update interval does not change the plot, so only axis spins repaint.
    if (id != IDC_CORR_UPDATE_SPIN) p.Redraw();
}

bool CTTTRCorr::OnSaveResults() {
    FileDialogRequest request;
    request.save = true;
    request.defaultExt = "cor";
    request.fileName = Session().title;
    request.filter = "ASCII correlation data files (*.cor)|*.cor||";
    request.flags = OFN_OVERWRITEPROMPT;
    request.initialDir = Session().folder;
    request.owner = m_hWnd;
    const FileDialogResult chosen = AfxRunFileDialog(request);
    // A cancelled file dialog leaves m_unsaved set, so OnCancel keeps the dialog open.
    if (!chosen.ok) return false;
    const FileHeaderInfo& info = m_pModel->m_header;
    ts770::CorExportHeader header;
    header.creatorName = HeaderText(info.creatorName, sizeof info.creatorName);
    header.creatorVersion = HeaderText(info.creatorVersion, sizeof info.creatorVersion);
    header.contentVersion = HeaderText(info.contentVersion, sizeof info.contentVersion);
    header.rawDataPath = Session().path();
    header.recordedTime = HeaderText(info.creationTime, sizeof info.creationTime);
    header.maskA = static_cast<unsigned>(m_maskA);
    header.maskB = static_cast<unsigned>(m_maskB);
    // m_unsaved is cleared only on Saved; every other outcome, including results the switch does
    // not list, returns false.
    switch (ts770::SaveTextFile(chosen.path, ts770::FormatCorExport(header, m_plot.m_data))) {
        case ts770::TextSaveResult::Saved:
            m_unsaved = 0;
            return true;
        case ts770::TextSaveResult::CannotOpen:
            ShowMessage("Cannot open " + chosen.path);
            return false;
        case ts770::TextSaveResult::WriteFailed:
            ShowMessage("Cannot write " + chosen.path);
            return false;
    }
    return false;
}

void CTTTRCorr::OnCancel() {
    // Answering No closes without saving; answering Yes closes only after a successful save.
    if (m_unsaved) {
        const int answer =
            ::MessageBoxA(m_hWnd, kUnsavedText, "Tessarin 770", MB_YESNO | MB_ICONQUESTION);
        if (answer == IDYES) {
            OnSaveResults();
            if (m_unsaved) return;  // the file dialog was cancelled or the save failed
        }
    }
    // The profile is written on every path that gets past the prompt, before the base class closes
    // the dialog.
    WriteProfile();
    CTTTRRun::OnCancel();
}
