/*
 * Edits the SEQ settings that the engine keeps in m_engine.dialog: step count, pause, and an
 * optional program to run at each step with its parameters. The run-program check box enables or
 * disables the whole program group as soon as it is clicked. Browse picks the executable, and the
 * path label turns red while the engine reports it unusable. OK validates, then lets the engine
 * commit; a missing executable keeps the dialog open. RunSeqConfig loads the live settings, runs
 * the dialog, and on OK copies the result to both the live and the profile settings.
 */
#include "seq_mode.h"

#include <windows.h>
// (needs windows.h first)
#include <commdlg.h>

#include <climits>

#include "app_object.h"
#include "control_colours.h"
#include "data_exchange.h"
#include "histogram.h"
#include "process_runner_win.h"
#include "program_launch.h"
#include "resource.h"

namespace {
// Everything that belongs to the step program, enabled by the run flag.
constexpr int kProgramGroup[] = {
    IDC_SEQ_PATH,     IDC_SEQ_BROWSE,    IDC_SEQ_HEAD_VALUE, IDC_SEQ_HEAD_NAME, IDC_SEQ_HEAD_UNIT,
    IDC_SEQ_P2_VALUE, IDC_SEQ_P2_NAME,   IDC_SEQ_P2_UNIT,    IDC_SEQ_HIDE,      IDC_SEQ_P3_NAME,
    IDC_SEQ_P3_UNIT,  IDC_SEQ_EXE_LABEL, IDC_SEQ_P1_LABEL,   IDC_SEQ_P1_VALUE,  IDC_SEQ_P1_NAME,
    IDC_SEQ_P1_NOTE,  IDC_SEQ_P2_LABEL,  IDC_SEQ_P3_LABEL,   IDC_SEQ_P3_VALUE,  IDC_SEQ_PRIVACY};
// Text colour of the path label while the engine says the program cannot be used.
constexpr COLORREF kMissingColour = RGB(230, 0, 0);
}  // namespace

// A null runner is replaced by the Windows one, so the engine always has a runner.
CSeqMode::CSeqMode(CWnd* owner, std::shared_ptr<ProcessRunner> runner)
    : CPersPosDialog("SeqMode", IDD_SEQ_MODE, owner),
      m_engine(runner ? std::move(runner) : MakeWindowsProcessRunner()) {}

// Follows the stored flag, not the box itself; OnCommand updates the flag before calling this.
void CSeqMode::EnableProgramGroup() {
    const BOOL on = m_engine.dialog.runExecutable ? TRUE : FALSE;
    for (int id : kProgramGroup) ::EnableWindow(::GetDlgItem(m_hWnd, id), on);
}

void CSeqMode::RefreshPathLabel() {
    SetDlgItemText(IDC_SEQ_PATH, PathLabel(m_engine.dialog.executablePath));
    ::InvalidateRect(::GetDlgItem(m_hWnd, IDC_SEQ_PATH), nullptr, TRUE);
}

BOOL CSeqMode::OnInitDialog() {
    CPersPosDialog::OnInitDialog();  // the stored position, the values into the controls
    // The folder icon on Browse; a shared icon, released with the module.
    HANDLE browseIcon = ::LoadImageA(::GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDI_BROWSE_FOLDER),
                                     IMAGE_ICON, 16, 16, LR_SHARED);
    ::SendDlgItemMessageA(m_hWnd, IDC_SEQ_BROWSE, BM_SETIMAGE, IMAGE_ICON,
                          reinterpret_cast<LPARAM>(browseIcon));
    // Runs after the base initialisation, once the controls exist and show the stored flag.
    EnableProgramGroup();
    return TRUE;
}

void CSeqMode::DoDataExchange(CDataExchange* dx) {
    SeqSettings& d = m_engine.dialog;
    DDX_Text(dx, IDC_SEQ_COUNT, d.nCycles);
    DDV_MinMaxInt(dx, d.nCycles, 1, kSeqMaxSteps);
    DDX_Text(dx, IDC_SEQ_PAUSE, d.pause);
    DDV_MinMaxInt(dx, d.pause, 0, kSeqMaxPauseMs);
    DDX_Check(dx, IDC_SEQ_RUN_EXE, d.runExecutable);
    if (dx->m_bSaveAndValidate && !d.runExecutable) return;  // the rest is kept
    // On a load every field is shown, even with the program off, so the greyed controls still show
    // the kept values.
    DDX_Text(dx, IDC_SEQ_P2_VALUE, d.p2Value);
    DDV_MinMaxInt(dx, d.p2Value, INT_MIN, INT_MAX);
    DDX_Text(dx, IDC_SEQ_P2_NAME, d.p2Name);
    DDX_Text(dx, IDC_SEQ_P2_UNIT, d.p2Unit);
    DDX_Text(dx, IDC_SEQ_P3_NAME, d.p3Name);
    DDX_Text(dx, IDC_SEQ_P3_UNIT, d.p3Unit);
    DDX_Check(dx, IDC_SEQ_HIDE, d.hideWindow);
    // The path is never typed, only set by Browse, so it is only shown, never read back.
    if (!dx->m_bSaveAndValidate) RefreshPathLabel();
}

void CSeqMode::OnOK() {
    if (!UpdateData(TRUE)) return;
    // Validation has already passed. A false result from the engine means the executable is
    // missing; the label is repainted red and the dialog stays open.
    if (!m_engine.CommitDialog()) {
        AfxMessageBox("The specified executable does not exist");
        RefreshPathLabel();
        return;
    }
    EndDialog(IDOK);
}

void CSeqMode::OnCancel() {
    // The position is stored before the window goes away, as the base requires.
    SaveWindowPos();
    EndDialog(IDCANCEL);
}

void CSeqMode::Browse() {
    char file[4096] = {};
    OPENFILENAMEA ofn{};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = m_hWnd;
    // Filter pairs of description and pattern, each NUL-terminated, with the list ended by an
    // extra NUL.
    ofn.lpstrFilter =
        "Exe and Batch Files (*.exe,*.bat)\0*.exe;*.bat\0All Files (*.*,*.*)\0*.*;*.*\0";
    ofn.lpstrFile = file;
    ofn.nMaxFile = sizeof file;
    ofn.Flags = OFN_FILEMUSTEXIST | OFN_HIDEREADONLY | OFN_PATHMUSTEXIST;
    // Cancelling the file dialog leaves the current path unchanged.
    if (!::GetOpenFileNameA(&ofn)) return;
    m_engine.dialog.executablePath = file;
    RefreshPathLabel();
}

bool CSeqMode::OnCommand(int id, int code, HWND control) {
    if (control && code == BN_CLICKED && id == IDC_SEQ_RUN_EXE) {
        // The flag follows the box at once, so the group's enabling does not wait for OK.
        m_engine.dialog.runExecutable = ::IsDlgButtonChecked(m_hWnd, id) == BST_CHECKED ? 1 : 0;
        EnableProgramGroup();
        return true;
    }
    if (control && code == BN_CLICKED && id == IDC_SEQ_BROWSE) {
        Browse();
        return true;
    }
    return CPersPosDialog::OnCommand(id, code, control);
}

HBRUSH CSeqMode::OnCtlColor(HDC dc, HWND control, UINT type) {
    // Only the path label is coloured, and only while the current path is unusable.
    if (::GetDlgCtrlID(control) == IDC_SEQ_PATH &&
        !m_engine.ProgramUsable(m_engine.dialog.executablePath)) {
        return ColourControlText(dc, kMissingColour);
    }
    return CPersPosDialog::OnCtlColor(dc, control, type);
}

void RunSeqConfig(CSeqMode& seqMode, CHistogram& model) {
    // The return value of CheckSettings is not used here.
    seqMode.CheckSettings(model.m_seq);
    // Cancel leaves both settings copies untouched.
    if (seqMode.DoModal() != IDOK) return;
    seqMode.GetSettings(model.m_seq);
    seqMode.GetSettings(model.m_profile.seq);
}
