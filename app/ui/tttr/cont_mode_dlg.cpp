// The window of the continuous-mode set-up dialog.
#include "cont_mode_dlg.h"

#include <cstdlib>

#include "app_object.h"
#include "beep.h"
#include "data_exchange.h"
#include "data_exchange_float.h"
#include "file_dialog.h"
#include "resource.h"
#include "spin_notify.h"

namespace {

const char* const kChangeFilter = "Tessarin 770 Continuous Mode Files (*.mvc)|*.mvc||";

// The file name after the last backslash of a path.
std::string FileTitleOf(const std::string& path) {
    // A path without a backslash is its own title; a path ending in "\run.mvc" gives "run.mvc".
    const size_t slash = path.find_last_of('\\');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

// Clicks on "Change" reach OnChange through the command table; the clock buttons and the edits go
// through OnCommand instead.
CContMode::CContMode(CWnd* parent) : CDialog(IDD_CONT_MODE, parent) {
    AddCommand(IDC_CM_CHANGE, [this] { OnChange(); });
}

// The files opened by OnOK stay open while the dialog object lives, so the caller uses m_dataFile
// and m_logFile before destroying it; a cancelled dialog leaves both null.
CContMode::~CContMode() {
    if (m_dataFile != nullptr) std::fclose(m_dataFile);
    if (m_logFile != nullptr) std::fclose(m_logFile);
}

// UpdateData(TRUE) fails here when the time per block lies outside 0.001 to 1 or the banks outside
// 1 to 65535, and that failure is what stops OnOK; UpdateData(FALSE) only writes the values into
// the edits.
void CContMode::DoDataExchange(CDataExchange* dx) {
    DDX_Text(dx, IDC_CM_TIME_BLOCK, m_setup.timePerBlock);
    DDV_MinMaxFloat(dx, m_setup.timePerBlock, 0.001f, 1.0f);
    DDX_Text(dx, IDC_CM_BANKS, m_setup.numBanks);
    DDV_MinMaxInt(dx, m_setup.numBanks, 1, 65535);
}

BOOL CContMode::OnInitDialog() {
    CDialog::OnInitDialog();
    // The spins only deliver steps; the values are stepped here.
    for (int spin : {IDC_CM_TIME_BLOCK_SPIN, IDC_CM_BANKS_SPIN})
        ::SendDlgItemMessageA(m_hWnd, spin, UDM_SETRANGE32, 0, 1);
    // The default data file is set into m_setup before its name is shown, and the clock radio
    // follows m_setup.externalClock as the caller left it.
    ContModeDefaultFile(m_setup);
    ShowFileName();
    ::CheckRadioButton(m_hWnd, IDC_CM_INTERNAL_CLOCK, IDC_CM_EXTERNAL_CLOCK,
                       m_setup.externalClock ? IDC_CM_EXTERNAL_CLOCK : IDC_CM_INTERNAL_CLOCK);
    UpdateDisplay();
    return TRUE;
}

// Every read-out is recomputed from m_setup alone, so each change to the setup is followed by a
// call here; whether the time-per-block edit is enabled also comes from the computed texts.
void CContMode::UpdateDisplay() {
    const ContModeTexts t = ContModeDisplay(m_setup);
    SetDlgItemText(IDC_CM_HIST_FROM, t.histFrom);
    SetDlgItemText(IDC_CM_HIST_TO, t.histTo);
    SetDlgItemText(IDC_CM_CHANNELS, t.channels);
    SetDlgItemText(IDC_CM_TIME_BANK, t.timePerBank);
    SetDlgItemText(IDC_CM_TOTAL_TIME, t.totalTime);
    ::EnableWindow(::GetDlgItem(m_hWnd, IDC_CM_TIME_BLOCK), t.timePerBlockEditable);
}

void CContMode::ShowFileName() {
    SetDlgItemText(IDC_CM_FILENAME, ContModeFileLabel(m_setup.path));
}

void CContMode::TakeEditedValue(int id) {
    // A value is taken as soon as it reads as a number; the edit keeps what was typed.
    const std::string text = GetDlgItemText(id);
    char* end = nullptr;
    // strtod stops at the first character that is not part of a number: "0.25s" gives 0.25, while
    // "s" or an empty edit leaves end at the start and the old value stays.
    if (id == IDC_CM_TIME_BLOCK) {
        const double value = std::strtod(text.c_str(), &end);
        if (end != text.c_str()) m_setup.timePerBlock = static_cast<float>(value);
    } else {
        const long value = std::strtol(text.c_str(), &end, 10);
        // Only values from -2147483647 to 2147483647 are taken, so a number too long for int
        // leaves numBanks as it was; the range 1 to 65535 is checked only by DDV on OK.
        if (end != text.c_str() && value >= -2147483647L && value <= 2147483647L)
            m_setup.numBanks = static_cast<int>(value);
    }
    UpdateDisplay();
}

bool CContMode::OnCommand(int id, int code, HWND control) {
    // Only notifications sent by the controls themselves are handled here: an edit's change takes
    // its value at once, and a clock button sets the clock and refreshes the read-outs.
    if (control && (id == IDC_CM_TIME_BLOCK || id == IDC_CM_BANKS) && code == EN_CHANGE) {
        TakeEditedValue(id);
        return true;
    }
    if (control && (id == IDC_CM_INTERNAL_CLOCK || id == IDC_CM_EXTERNAL_CLOCK) &&
        code == BN_CLICKED) {
        m_setup.externalClock = id == IDC_CM_EXTERNAL_CLOCK;
        UpdateDisplay();
        return true;
    }
    return CDialog::OnCommand(id, code, control);
}

bool CContMode::OnNotify(const NMHDR& header, LRESULT* result) {
    SpinClick click{};
    // Any notification other than a step of one of the two spins goes to the base class.
    if (!ReadSpinClick(header, &click) ||
        (click.id != IDC_CM_TIME_BLOCK_SPIN && click.id != IDC_CM_BANKS_SPIN)) {
        return CDialog::OnNotify(header, result);
    }
    *result = 1;
    // Setting *result to 1 keeps each spin at its own position, so the step is applied only by
    // StepTimePerBlock or StepBanks, which report when the value hit its limit; that case beeps.
    const bool limit = click.id == IDC_CM_TIME_BLOCK_SPIN ? StepTimePerBlock(m_setup, click.delta)
                                                          : StepBanks(m_setup, click.delta);
    if (limit) AfxBeep(0);
    UpdateData(FALSE);
    UpdateDisplay();
    return true;
}

void CContMode::OnChange() {
    FileDialogRequest request;
    request.save = true;
    request.defaultExt = "slc";
    request.fileName = "default";
    request.filter = kChangeFilter;
    request.owner = m_hWnd;
    // A cancelled file dialog leaves the file, title and extension unchanged.
    const FileDialogResult chosen = AfxRunFileDialog(request);
    if (!chosen.ok) return;
    const std::string title = FileTitleOf(chosen.path);
    // The extension is taken from the title, not the full path, so a dot in a folder name is never
    // used: "run.mvc" gives "mvc", and a title without a dot gives an empty extension.
    const size_t dot = title.find_last_of('.');
    m_extension = dot == std::string::npos ? std::string() : title.substr(dot + 1);
    ContModeChosenFile(m_setup, chosen.path, title);
    ShowFileName();
}

void CContMode::OnOK() {
    // Range checks come first, then ContModeAccept, whose non-empty text says why the setup is
    // refused; either failure keeps the dialog open with no file opened.
    if (!UpdateData(TRUE)) return;
    const std::string refused = ContModeAccept(m_setup);
    if (!refused.empty()) {
        AfxMessageBox(refused);
        return;
    }
    // "wb" creates the data file or empties an existing one.
    FILE* data = std::fopen(m_setup.path.c_str(), "wb");
    if (data == nullptr) {
        AfxMessageBox("Could not open '" + m_setup.title + "' for writing.");
        return;
    }
    const std::string logPath = ContModeLogPath(m_setup.path);
    FILE* log = std::fopen(logPath.c_str(), "w");
    // When the log cannot be opened, the data file is closed again, so a failed OK leaves no file
    // open.
    if (log == nullptr) {
        std::fclose(data);
        AfxMessageBox("Could not open logfile " + logPath);
        return;
    }
    // Files held from an earlier OK are closed before the new pair replaces them.
    if (m_dataFile != nullptr) std::fclose(m_dataFile);
    if (m_logFile != nullptr) std::fclose(m_logFile);
    m_dataFile = data;
    m_logFile = log;
    EndDialog(IDOK);
}
