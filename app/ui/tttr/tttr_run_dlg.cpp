// The window of the time-tagged mode dialog.
#include "tttr_run_dlg.h"

#include "data_exchange.h"
#include "file_dialog.h"
#include "histogram.h"
#include "message_box_help.h"
#include "profile_store.h"
#include "resource.h"

namespace {

// Timer that drives the session's periodic update every 500 ms while the dialog is open.
constexpr UINT_PTR kTimerId = 3;
constexpr UINT kRunTimerMs = 500;
constexpr const char* kModeSection = "TTTRMode";
constexpr const char* kBoxCaption = "Tessarin 770";
const COLORREF kExistingFileColor = RGB(230, 0, 0);

// Null model gives a null profile, so every profile read or write below is skipped.
ProfileStore* ModelProfile(CHistogram* model) {
    return model != nullptr ? model->Services().profile : nullptr;
}

}  // namespace

// The plain dialog uses its own profile section and template; the variants come in through the
// second constructor.
CTTTRRun::CTTTRRun(CWnd* parent) : CTTTRRun(kModeSection, IDD_TTTR_RUN, parent) {}

CTTTRRun::CTTTRRun(const char* section, UINT templateId, CWnd* parent)
    : CPersPosDialog(section, templateId, parent) {
    AddCommand(IDC_TTTR_START, [this] { OnStart(); });
    AddCommand(IDC_TTTR_STOP, [this] {
        // The session exists only after OnInitDialog, so a Stop before that does nothing.
        if (m_session) m_session->OnStop();
    });
    AddCommand(IDC_TTTR_BROWSE, [this] { OnBrowse(); });
    AddCommand(IDC_TTTR_T2, [this] { OnModeRadio(2); });
    AddCommand(IDC_TTTR_T3, [this] { OnModeRadio(3); });
    AddCommand(IDC_TTTR_WARNICON, [this] { OnWarningIcon(); });
}

CTTTRRun::~CTTTRRun() {
    // Only the icons loaded in OnInitDialog are released; a dialog that never opened has none.
    if (m_warningIcon != nullptr) DestroyIcon(m_warningIcon);
    if (m_browseIcon != nullptr) DestroyIcon(m_browseIcon);
}

BOOL CTTTRRun::OnInitDialog() {
    if (ProfileStore* profile = ModelProfile(m_pModel)) {
        // Any stored nonzero value becomes 1, the form the check boxes exchange.
        m_appendNumbers = profile->GetProfileInt(kModeSection, "AppendNumbers", 0) ? 1 : 0;
        m_warnOverwrite = profile->GetProfileInt(kModeSection, "WarnOverwrite", 1) ? 1 : 0;
    }
    CPersPosDialog::OnInitDialog();
    TTTRRunUi& ui = *this;
    TTTRRunHooks* hooks = this;
    // The session gets this window as both its UI and its hooks; everything below that uses
    // m_session depends on it existing from here on.
    m_session = std::make_unique<TTTRRunSession>(*m_pModel, ui, hooks);
    // The start values set by the view before DoModal are handed to the session.
    m_session->folder = m_folder;
    m_session->mode = m_mode;

    m_warningIcon =
        static_cast<HICON>(LoadImageA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDI_RATE_WARNING),
                                      IMAGE_ICON, 16, 16, LR_DEFAULTCOLOR));
    // The warning icon is loaded into its control but stays hidden until the session calls
    // ShowWindowIcon.
    HWND icon = ::GetDlgItem(m_hWnd, IDC_TTTR_WARNICON);
    ::SendMessageA(icon, STM_SETICON, reinterpret_cast<WPARAM>(m_warningIcon), 0);
    ::ShowWindow(icon, SW_HIDE);
    m_browseIcon = static_cast<HICON>(LoadImageA(GetModuleHandleA(nullptr),
                                                 MAKEINTRESOURCEA(IDI_BROWSE_FOLDER), IMAGE_ICON,
                                                 16, 16, LR_DEFAULTCOLOR));
    ::SendDlgItemMessageA(m_hWnd, IDC_TTTR_BROWSE, BM_SETIMAGE, IMAGE_ICON,
                          reinterpret_cast<LPARAM>(m_browseIcon));

    // Setting up the instrument for the mode can take a while, so the wait cursor shows until it
    // returns, then the previous cursor comes back.
    HCURSOR previous = SetCursor(LoadCursor(nullptr, IDC_WAIT));
    m_pModel->SetupTTTRMode(m_mode);
    m_pModel->UpdateTriggerOutputFor(0);
    SetCursor(previous);

    ::SendDlgItemMessageA(m_hWnd, IDC_TTTR_ACQSPIN, UDM_SETRANGE32, 0, 1);
    // Any mode other than T3 checks the T2 button.
    CheckRadioButton(m_hWnd, IDC_TTTR_T2, IDC_TTTR_T3, m_mode == kMeasModeT3 ? IDC_TTTR_T3 : IDC_TTTR_T2);
    EnableStart(true);
    EnableStop(false);
    SetStatus(kStatusReady);
    SetDlgItemText(IDC_TTTR_ELAPSED, "00:00:00");
    SetDlgItemText(IDC_TTTR_RATE1, "     ");
    m_session->MakeDefaultFileName(true);
    m_pModel->m_tttr.running = 0;
    m_pModel->m_tttr.eventFilterRows = 0;
    SetTimer(kTimerId, kRunTimerMs);
    FocusApply();
    // FocusApply has placed the focus itself, which FALSE tells the dialog manager to keep.
    return FALSE;  // the focus is set
}

int CTTTRRun::PrepareRun() {
    return m_session->PrepareRun();
}

bool CTTTRRun::Running() const {
    // No model means nothing is running.
    return m_pModel != nullptr && m_pModel->m_tttr.running.load() != 0;
}

void CTTTRRun::DoDataExchange(CDataExchange* dx) {
    DDX_Check(dx, IDC_TTTR_WARNOVERWRITE, m_warnOverwrite);
    DDX_Check(dx, IDC_TTTR_APPENDNUMBERS, m_appendNumbers);
    DDX_Text(dx, IDC_TTTR_ACQTIME, m_acquisitionTime);
    // The acquisition time must lie between 1 and 360000 seconds, the same range OnNotify enforces
    // for the spin control.
    DDV_MinMaxDouble(dx, m_acquisitionTime, 1, 360000);
}

void CTTTRRun::ShowValues() {
    UpdateData(FALSE);
}

void CTTTRRun::OnOK() {
    // Enter only validates and redisplays the values; it does not close the dialog.
    if (UpdateData(TRUE)) ShowValues();
}

void CTTTRRun::OnStart() {
    if (!UpdateData(TRUE)) return;
    ShowValues();
    // The dialog's validated values are copied into the session before it starts, because the
    // session reads only its own copies.
    m_session->acquisitionTime = static_cast<float>(m_acquisitionTime);
    m_session->mode = m_mode;
    m_session->warnOverwrite = m_warnOverwrite;
    m_session->appendNumbers = m_appendNumbers;
    m_session->OnStart();
    // The session may have changed the folder while starting, so it is read back.
    m_folder = m_session->folder;
}

void CTTTRRun::OnCancel() {
    if (m_session) m_session->OnCancel();
}

void CTTTRRun::CloseDialog() {
    // The timer stops first so no session update runs while the dialog closes.
    KillTimer(kTimerId);
    UpdateData(TRUE);
    // Only the two check boxes are stored; the acquisition time is not.
    if (ProfileStore* profile = ModelProfile(m_pModel)) {
        profile->WriteProfileInt(kModeSection, "WarnOverwrite", m_warnOverwrite);
        profile->WriteProfileInt(kModeSection, "AppendNumbers", m_appendNumbers);
    }
    SaveWindowPos();
    EndDialog(IDCANCEL);
}

void CTTTRRun::CancelDialog() {
    // Virtual call, so a variant's OnCancel override runs instead of this class's.
    OnCancel();  // the variant's: its questions before the window goes
}

void CTTTRRun::OnTimer(UINT_PTR id) {
    if (id == kTimerId && m_session) m_session->OnTimer();
}

bool CTTTRRun::OnNotify(const NMHDR& header, LRESULT* result) {
    // Everything except the acquisition spin's position change goes to the base dialog.
    if (header.idFrom != IDC_TTTR_ACQSPIN || header.code != UDN_DELTAPOS) {
        return CPersPosDialog::OnNotify(header, result);
    }
    const auto& delta = reinterpret_cast<const NMUPDOWN&>(header);
    // The edit box is read first, so a value typed there is what the spin step changes.
    UpdateData(TRUE);
    m_acquisitionTime += delta.iDelta;
    // Out-of-range results are clamped with a beep, for example 359998 plus 5 gives 360000.
    if (m_acquisitionTime > 360000) {
        m_acquisitionTime = 360000;
        MessageBeep(MB_OK);
    } else if (m_acquisitionTime < 1) {
        m_acquisitionTime = 1;
        MessageBeep(MB_OK);
    }
    ShowValues();
    *result = 0;
    return true;
}

HBRUSH CTTTRRun::OnCtlColor(HDC dc, HWND control, UINT ctlType) {
    // A variant's brush takes precedence over all colouring here.
    if (HBRUSH brush = CtlColorHook(dc, control)) return brush;
    if (::GetDlgCtrlID(control) != IDC_TTTR_FILENAME)
        return CPersPosDialog::OnCtlColor(dc, control, ctlType);
    // The name of a file that exists is red. The colours are ours only when the brush
    // is (the dialog manager's default would paint over them).
    ::SetTextColor(dc, m_fileExists ? kExistingFileColor : ::GetSysColor(COLOR_WINDOWTEXT));
    ::SetBkColor(dc, ::GetSysColor(COLOR_BTNFACE));
    return ::GetSysColorBrush(COLOR_BTNFACE);
}

void CTTTRRun::OnBrowse() {
    // A folder the code page cannot hold is refused there with its message.
    FileDialogRequest request;
    request.save = true;
    request.owner = m_hWnd;
    request.filter = "Brondvale TTTR Mode Files (*.btu)|*.btu||";
    request.fileName = "default";
    request.initialDir = m_folder;
    request.defaultExt = m_session->extension;
    request.flags = OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY;
    const FileDialogResult chosen = AfxRunFileDialog(request);
    if (!chosen.ok) return;
    const std::string& path = chosen.path;
    // Path split at the last backslash: "C:\data\run1.btu" gives folder "C:\data" and title
    // "run1.btu"; without a backslash the folder is empty and the whole path is the title.
    const size_t slash = path.find_last_of('\\');
    m_folder = slash == std::string::npos ? "" : path.substr(0, slash);
    std::string title = slash == std::string::npos ? path : path.substr(slash + 1);
    const std::string dotted = "." + m_session->extension;
    // The dotted extension is stripped only when its length is four characters, as for ".btu", so
    // "run1.btu" becomes "run1".
    if (title.size() >= 4 && title.compare(title.size() - 4, 4, dotted) == 0) {
        title.resize(title.size() - 4);
    }
    m_session->folder = m_folder;
    m_session->title = title;
    // The session builds the file name from the new folder and title.
    m_session->MakeDefaultFileName(false);
}

void CTTTRRun::OnModeRadio(int mode) {
    const int id = mode == kMeasModeT3 ? IDC_TTTR_T3 : IDC_TTTR_T2;
    // A notification for a button that is not checked, or for the mode already in use, changes
    // nothing.
    if (IsDlgButtonChecked(m_hWnd, id) != BST_CHECKED || mode == m_mode) return;
    HCURSOR previous = SetCursor(LoadCursor(nullptr, IDC_WAIT));
    // The timer is stopped while the instrument is set up again, so the session's update does not
    // run during the switch, and it restarts afterwards.
    KillTimer(kTimerId);
    Sleep(500);
    m_mode = mode;
    m_pModel->SetupTTTRMode(mode);
    SetTimer(kTimerId, kRunTimerMs);
    m_session->mode = mode;
    // The default file name is built again for the new mode.
    m_session->MakeDefaultFileName(true);
    SetCursor(previous);
}

void CTTTRRun::OnWarningIcon() {
    const std::string& text = m_session->warningsText();
    // Clicking the icon does nothing when the session has no warnings.
    if (text.empty()) return;
    MessageBoxWithHelp(m_hWnd, text, MB_OK | MB_ICONEXCLAMATION, 0x1E707);
}

void CTTTRRun::ShowMessage(const std::string& text) {
    ::MessageBoxA(m_hWnd, text.c_str(), kBoxCaption, MB_OK | MB_ICONEXCLAMATION);
}

bool CTTTRRun::AskOkCancel(const std::string& text) {
    return ::MessageBoxA(m_hWnd, text.c_str(), kBoxCaption, MB_OKCANCEL | MB_ICONQUESTION) == IDOK;
}

void CTTTRRun::SetStatus(const std::string& text) {
    SetDlgItemText(IDC_TTTR_STATUS, text);
}

void CTTTRRun::EnableSettings(bool on) {
    for (int id : {IDC_TTTR_T2, IDC_TTTR_T3, IDC_TTTR_ACQTIME, IDC_TTTR_ACQSPIN, IDC_TTTR_BROWSE}) {
        // Any of these ids missing from the template is skipped.
        if (HWND control = ::GetDlgItem(m_hWnd, id)) ::EnableWindow(control, on);
    }
}

void CTTTRRun::EnableStart(bool on) {
    ::EnableWindow(::GetDlgItem(m_hWnd, IDC_TTTR_START), on);
}

void CTTTRRun::EnableStop(bool on) {
    HWND stop = ::GetDlgItem(m_hWnd, IDC_TTTR_STOP);
    ::EnableWindow(stop, on);
    // A disabled Stop button drops any default-button style it had.
    if (!on) ::SendMessageA(stop, BM_SETSTYLE, BS_PUSHBUTTON, TRUE);
}

void CTTTRRun::MakeExitDefault() {
    ::SendMessageA(m_hWnd, DM_SETDEFID, IDCANCEL, 0);
    ::SendMessageA(::GetDlgItem(m_hWnd, IDC_TTTR_STOP), BM_SETSTYLE, BS_PUSHBUTTON, TRUE);
}

void CTTTRRun::FocusApply() {
    ::SendMessageA(m_hWnd, DM_SETDEFID, IDOK, 0);
    ::SetFocus(::GetDlgItem(m_hWnd, IDOK));
}

void CTTTRRun::ShowFileLabel(const std::string& text, bool exists) {
    // The flag is set before the repaint so OnCtlColor picks the matching colour; the invalidate
    // and UpdateWindow repaint the label at once.
    m_fileExists = exists;
    SetDlgItemText(IDC_TTTR_FILENAME, text);
    HWND label = ::GetDlgItem(m_hWnd, IDC_TTTR_FILENAME);
    ::InvalidateRect(label, nullptr, TRUE);
    ::UpdateWindow(label);
}

void CTTTRRun::ShowRecords(const std::string& text) {
    SetDlgItemText(IDC_TTTR_RECORDS, text);
}

void CTTTRRun::ShowElapsed(const std::string& text) {
    SetDlgItemText(IDC_TTTR_ELAPSED, text);
}

void CTTTRRun::ShowRate(int channel, const std::string& text) {
    // Negative channel is the sync rate, 0 the first input, any other value the second.
    const int id =
        channel < 0 ? IDC_TTTR_SYNCRATE : (channel == 0 ? IDC_TTTR_RATE1 : IDC_TTTR_RATE2);
    SetDlgItemText(id, text);
}

void CTTTRRun::ShowWarningIcon(bool on) {
    ::ShowWindow(::GetDlgItem(m_hWnd, IDC_TTTR_WARNICON), on ? SW_SHOW : SW_HIDE);
}

void CTTTRRun::StopTimer() {
    KillTimer(kTimerId);
}

void CTTTRRun::PumpMessages() {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        // WM_QUIT is posted again and pumping stops, so the outer message loop still sees it and
        // can end.
        if (msg.message == WM_QUIT) {
            PostQuitMessage(static_cast<int>(msg.wParam));
            return;
        }
        // Dialog messages go through IsDialogMessage so keyboard navigation keeps working while
        // the session pumps.
        if (!IsDialogMessageA(m_hWnd, &msg)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
    }
}
