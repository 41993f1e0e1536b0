// The window of the continuous-mode run dialog.
#include "cont_run_dlg.h"

#include <cmath>
#include <cstdio>

#include "app_object.h"
#include "histogram.h"
#include "resource.h"

namespace {

// Progress is redrawn twice a second; the timer runs only from START until ShowEnd.
constexpr UINT kTimerMs = 500;

std::string Int(int value) {
    char text[16];
    std::snprintf(text, sizeof text, "%1d", value);
    return text;
}

}  // namespace

CContRun::CContRun(CHistogram& model, CWnd* parent)
    : CDialog(IDD_CONT_RUN, parent), m_model(model) {
    AddCommand(IDC_CR_START, [this] { OnStart(); });
}

BOOL CContRun::OnInitDialog() {
    CDialog::OnInitDialog();
    const ContModeState& cont = m_model.m_cont;
    // The model's time per block is divided by 1000 into seconds, and a bank is 32 blocks: 100
    // gives 0.1 s per block and 3.2 s per bank, and 10 banks take 32 s in all.
    m_timePerBlock = static_cast<float>(cont.timePerBlock) / 1000.0f;
    m_timePerBank = 32.0f * m_timePerBlock;
    m_totalTime = static_cast<float>(cont.numBanks) * m_timePerBank;
    SetDlgItemText(IDC_CR_TIME_BLOCK, ContSeconds(m_timePerBlock));
    SetDlgItemText(IDC_CR_BANKS, Int(cont.numBanks));
    SetDlgItemText(IDC_CR_TIME_BANK, ContSeconds(m_timePerBank));
    SetDlgItemText(IDC_CR_TOTAL_TIME, ContSeconds(m_totalTime));
    // The histogram range and channel count come from the members the caller set, not from the
    // model.
    char number[16];
    std::snprintf(number, sizeof number, "%d", m_histFrom);
    SetDlgItemText(IDC_CR_HIST_FROM, number);
    std::snprintf(number, sizeof number, "%d", m_histTo);
    SetDlgItemText(IDC_CR_HIST_TO, number);
    std::snprintf(number, sizeof number, "%d", m_channels);
    SetDlgItemText(IDC_CR_CHANNELS, number);
    SetDlgItemText(IDC_CR_ELAPSED, ContTimeSpan(0));
    SetDlgItemText(IDC_CR_BANKS_DONE, "0");
    SetDlgItemText(IDC_CR_LOST_BLOCKS, "0");
    SetDlgItemText(IDC_CR_TIME_TO_GO, ContTimeSpan(m_totalTime));
    if (m_externalClock) {
        // The blocks follow the external clock: no time can be told in advance.
        SetDlgItemText(IDC_CR_TIME_BLOCK, "external");
        SetDlgItemText(IDC_CR_TIME_BANK, "n.a.");
        SetDlgItemText(IDC_CR_TOTAL_TIME, "n.a.");
        SetDlgItemText(IDC_CR_TIME_TO_GO, "n.a.");
    }
    return TRUE;
}

void CContRun::OnStart() {
    // When the run cannot be prepared nothing changes: the counters, state and buttons stay as
    // they were, and START can be pressed again.
    if (!PrepareContinuousRun(m_model)) {
        AfxMessageBox("Error writing to data file!\nDisk full?");
        return;
    }
    ContModeState& cont = m_model.m_cont;
    // The counters are zeroed before the timer starts, so the first tick shows no values from an
    // earlier run.
    cont.runState = kRunStateRunning;
    cont.errorCode = 0;
    cont.lostBlocks = 0;
    cont.banksDone = 0;
    SetDlgItemText(IDC_CR_STATUS, "collecting data");
    // The cancel button stops the run now, and Enter means it.
    SetDlgItemText(IDCANCEL, "STOP");
    ::SendMessageA(m_hWnd, DM_SETDEFID, IDCANCEL, 0);
    ::SendDlgItemMessageA(m_hWnd, IDC_CR_START, BM_SETSTYLE, BS_PUSHBUTTON, TRUE);
    ::SendDlgItemMessageA(m_hWnd, IDCANCEL, BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
    ::EnableWindow(::GetDlgItem(m_hWnd, IDC_CR_START), FALSE);
    // The elapsed time is counted from just after the timer is set; the first read-out comes about
    // 500 ms later.
    SetTimer(kTimerId, kTimerMs);
    m_start = std::chrono::steady_clock::now();
}

double CContRun::ElapsedSeconds() const {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - m_start).count();
}

void CContRun::OnTimer(UINT_PTR id) {
    if (id != kTimerId) {
        CDialog::OnTimer(id);
        return;
    }
    // The two checks do not exclude each other: when ShowProgress marks the run as stopping, the
    // second check sees it on the same tick and ShowEnd stops the timer.
    if (m_model.m_cont.runState.load() == kRunStateRunning) ShowProgress();
    if (m_model.m_cont.runState.load() == kRunStateStopRequested) ShowEnd();
}

void CContRun::ShowProgress() {
    ContModeState& cont = m_model.m_cont;
    // Elapsed seconds are floored, so 2.9 s reads as 2; the time to go drops per whole bank: with
    // 3.2 s per bank, 10 banks and 4 done, it shows 32 - 12.8 = 19.2 s.
    SetDlgItemText(IDC_CR_ELAPSED, ContTimeSpan(std::floor(ElapsedSeconds())));
    SetDlgItemText(IDC_CR_BANKS_DONE, Int(cont.banksDone));
    if (!m_externalClock) {
        SetDlgItemText(
            IDC_CR_TIME_TO_GO,
            ContTimeSpan(m_totalTime - static_cast<double>(cont.banksDone) * m_timePerBank));
    }
    SetDlgItemText(IDC_CR_LOST_BLOCKS, ContLostBlocks(cont.lostBlocks));
    // The run ends once the bank count reaches the requested number, or on any non-zero error
    // code; the stop state is set before the message is built, so the text is formed with it.
    if (cont.banksDone >= cont.numBanks) cont.runState = kRunStateStopRequested;
    if (cont.errorCode != 0) {
        cont.runState = kRunStateStopRequested;
        AfxMessageBox(ContRunErrorMessage(cont.errorCode, cont.runState.load()));
    }
}

// Only the status line changes at the end; the last counts stay as ShowProgress left them.
void CContRun::ShowEnd() {
    const ContModeState& cont = m_model.m_cont;
    SetDlgItemText(IDC_CR_STATUS, ContRunStatus(cont.errorCode, cont.runState.load()));
    KillTimer(kTimerId);
}

void CContRun::OnCancel() {
    ContModeState& cont = m_model.m_cont;
    cont.runState = kRunStateStopRequested;
    // A continuous run's thread would see the stop request here; none is ever started
    // (cont.thread stays empty), so there is nothing to wait for.
    CDialog::OnCancel();
}
