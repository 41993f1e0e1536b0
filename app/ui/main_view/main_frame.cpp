/*
 * Builds and runs the program's main window. The constructor maps commands to handlers. OnCreate
 * builds the tool bar, the status bar with its warning icon, and the bold mode label in a tool bar
 * slot, then registers the window for settings and dropped files. OnSize and FitClientTo keep the
 * label and icon placed as the window changes. OnClose ends any print preview, records the view's
 * panels and saves the settings before the document decides whether the window may close.
 */
#include "main_frame.h"

#include <algorithm>

#include "histogram.h"
#include "message_box_help.h"
#include "process_globals.h"
#include "resource.h"
#include "settings_environment.h"
#include "tessarin_doc.h"
#include "tessarin_view.h"

bool MainWindowDefaultPlacement = true;
bool SuspendInterrupted = false;

const char* const kModeLabelInitialText = "File Viewing Mode";
const char* const kSettingsWriteFailedText = "Error writing to INI-File/Registry.";

namespace {

constexpr UINT kIconPane = 59143;
constexpr UINT kStatusPane = 59142;
constexpr UINT kModeLabelId = 0xFFFF;
constexpr int kModeLabelWidth = 300;

// The order sets the pane indexes: kStatusPane is index 1, which SetStatusPaneText writes to.
const UINT kIndicators[] = {ID_SEPARATOR, kStatusPane, kIconPane, ID_INDICATOR_CAPS,
                            ID_INDICATOR_NUM};

// The texts pane 59142 shows; it is as wide as the widest of them.
const char* const kStatusTexts[] = {
    "      No hardware access, file viewing only.  ",
    "                           CHECK WARNINGS      --->",
    "                                   READY",
    "                 OSCILLOSCOPE - RUNNING   ",
    "                         RECONFIGURING   ",
    "                     FILTERED TTTR MODE   ",
    "                       TTTR CORRELATION   ",
    "           USB device unexpectedly disconnected! ",
};

}  // namespace

CMainFrame::CMainFrame() {
    // The warning icon is created with the icon pane's id and SS_NOTIFY, so a click on it arrives
    // as this command.
    AddCommand(kIconPane, [this] { OnStatusIcon(); });
    AddCommand(ID_VIEW_TOOLBAR, [this] { ToggleToolBar(); });
    AddUpdate(ID_VIEW_TOOLBAR, [this](CCmdUI& ui) { ui.SetCheck(m_toolBarShown); });
    AddCommand(ID_VIEW_STATUS_BAR, [this] { ToggleStatusBar(); });
    AddUpdate(ID_VIEW_STATUS_BAR, [this](CCmdUI& ui) { ui.SetCheck(m_statusBarShown); });
    // Exit goes through WM_CLOSE so that OnClose's preview check, settings save and document check
    // all run.
    AddCommand(ID_APP_EXIT, [this] { PostMessage(WM_CLOSE); });
}

CMainFrame::~CMainFrame() {
    if (m_labelFont) ::DeleteObject(m_labelFont);
}

CTessarinView* CMainFrame::TessarinView() const {
    return dynamic_cast<CTessarinView*>(GetActiveView());
}

CHistogram* CMainFrame::Model() const {
    auto* doc = dynamic_cast<CTessarinDoc*>(GetActiveDocument());
    return doc ? &doc->Model() : nullptr;
}

void CMainFrame::PreCreateFrame(RECT& rect) {
    const WindowPlacement& p = MainWindowPlacement;
    // All four fields at zero means no placement was saved. Any non-zero field, e.g. left 100 with
    // the rest 0, counts as saved.
    if (p.left != 0 || p.top != 0 || p.width != 0 || p.height != 0) {
        rect = RECT{p.left, p.top, p.left + p.width, p.top + p.height};
        MainWindowDefaultPlacement = false;
    } else {
        MainWindowDefaultPlacement = true;
    }
}

bool CMainFrame::CreateBars() {
    // A false result makes OnCreate return -1, so the frame window is not created.
    if (!m_wndToolBar.Create(this, WS_CHILD | WS_VISIBLE | TBSTYLE_FLAT | CCS_TOP) ||
        !m_wndToolBar.LoadToolBar(IDR_MAINFRAME)) {
        return false;
    }
    if (!m_wndStatusBar.Create(this) ||
        !m_wndStatusBar.SetIndicators(kIndicators, static_cast<int>(std::size(kIndicators)))) {
        return false;
    }
    SetToolBar(&m_wndToolBar);
    SetStatusBar(&m_wndStatusBar);

    // The status-text pane fits the widest status text.
    HDC dc = ::GetDC(m_wndStatusBar.m_hWnd);
    HFONT font = m_wndStatusBar.GetFont();
    HGDIOBJ old =
        ::SelectObject(dc, font ? static_cast<HGDIOBJ>(font) : ::GetStockObject(DEFAULT_GUI_FONT));
    int width = 0;
    for (const char* text : kStatusTexts) {
        SIZE size{};
        ::GetTextExtentPoint32A(dc, text, lstrlenA(text), &size);
        width = std::max<int>(width, size.cx);
    }
    ::SelectObject(dc, old);
    ::ReleaseDC(m_wndStatusBar.m_hWnd, dc);
    const int statusIndex = m_wndStatusBar.CommandToIndex(kStatusPane);
    m_wndStatusBar.SetPaneInfo(statusIndex, kStatusPane, SBPS_NORMAL, width);

    const int iconIndex = m_wndStatusBar.CommandToIndex(kIconPane);
    UINT id = 0, style = 0;
    int iconWidth = 0;
    // The icon pane keeps its current width; only its style changes to borderless and disabled.
    m_wndStatusBar.GetPaneInfo(iconIndex, &id, &style, &iconWidth);
    m_wndStatusBar.SetPaneInfo(iconIndex, kIconPane, SBPS_NOBORDERS | SBPS_DISABLED, iconWidth);
    RecalcLayout();
    // The icon is a child of the status bar, and OnSize moves it into its pane through
    // CStatusControl::Reposition.
    return m_warningIcon.Create(&m_wndStatusBar, kIconPane,
                                WS_VISIBLE | SS_ICON | SS_CENTERIMAGE | SS_NOTIFY) != FALSE;
}

void CMainFrame::CreateModeLabel() {
    const int index = m_wndToolBar.CommandToIndex(ID_MODE_LABEL_SLOT);
    if (index < 0) return;
    // The slot becomes a separator as wide as the label, so the tool bar reserves the space the
    // label covers.
    m_wndToolBar.SetButtonSeparator(index, ID_MODE_LABEL_SLOT, kModeLabelWidth);
    RECT slot{};
    m_wndToolBar.GetItemRect(index, &slot);
    RECT rect{slot.left, 1, slot.left + kModeLabelWidth, slot.bottom};
    if (!m_modeLabel.Create(kModeLabelInitialText,
                            WS_CHILD | WS_VISIBLE | SS_CENTER | SS_CENTERIMAGE, rect, &m_wndToolBar,
                            kModeLabelId)) {
        return;
    }
    // The label uses a bold copy of the system message font, with the stock GUI font as fallback.
    // The frame owns the bold font and deletes it in its destructor.
    NONCLIENTMETRICSA metrics{};
    metrics.cbSize = sizeof metrics;
    if (::SystemParametersInfoA(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0)) {
        metrics.lfMessageFont.lfWeight = FW_BOLD;
        m_labelFont = ::CreateFontIndirectA(&metrics.lfMessageFont);
    }
    m_modeLabel.SetFont(m_labelFont ? m_labelFont
                                    : static_cast<HFONT>(::GetStockObject(DEFAULT_GUI_FONT)));
}

int CMainFrame::OnCreate(CREATESTRUCTA& cs) {
    if (CFrameWnd::OnCreate(cs) == -1) return -1;
    if (!CreateBars()) return -1;
    CreateModeLabel();
    WindowsSettingsEnvironment::SetMainWindow(m_hWnd);
    if (m_modeLabel.m_hWnd) {
        const LONG style = ::GetWindowLongA(m_wndToolBar.m_hWnd, GWL_STYLE);
        ::SetWindowLongA(m_wndToolBar.m_hWnd, GWL_STYLE, style | TBSTYLE_TOOLTIPS);
        RegisterForDeviceChanges();
        FitModeLabel();
    }
    ::DragAcceptFiles(m_hWnd, TRUE);
    return 0;
}

void CMainFrame::FitClientTo(SIZE viewSize) {
    RecalcLayout();
    // A bar that is hidden, or not yet created, adds no height.
    auto heightOf = [](CWnd& bar) {
        RECT r{};
        // The frame may not be shown yet: the bar's own style says whether it shows.
        if (bar.m_hWnd && (::GetWindowLongA(bar.m_hWnd, GWL_STYLE) & WS_VISIBLE)) {
            bar.GetWindowRect(&r);
        }
        return r.bottom - r.top;
    };
    const int toolBarWidth = ToolBarWidth();
    // The width is at least the tool bar up to the label's end. For example, a 250-wide view with
    // the label ending at 400 gets a 404-wide client.
    RECT rect{0, 0, std::max<int>(viewSize.cx, toolBarWidth),
              viewSize.cy + heightOf(m_wndToolBar) + heightOf(m_wndStatusBar)};
    ::AdjustWindowRectEx(&rect, static_cast<DWORD>(::GetWindowLongA(m_hWnd, GWL_STYLE)), TRUE,
                         static_cast<DWORD>(::GetWindowLongA(m_hWnd, GWL_EXSTYLE)));
    SetWindowPos(nullptr, 0, 0, rect.right - rect.left, rect.bottom - rect.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

int CMainFrame::ToolBarWidth() const {
    if (!m_modeLabel.m_hWnd) return 0;
    RECT label{};
    ::GetWindowRect(m_modeLabel.m_hWnd, &label);
    ::MapWindowPoints(nullptr, m_wndToolBar.m_hWnd, reinterpret_cast<POINT*>(&label), 2);
    return label.right + 4;
}

void CMainFrame::FitModeLabel() {
    // In a window narrower than the tool bar the label keeps to the part that shows, so
    // that its centred text is not cut off at the window's edge.
    if (!m_modeLabel.m_hWnd || !m_wndToolBar.m_hWnd) return;
    const int index = m_wndToolBar.CommandToIndex(ID_MODE_LABEL_SLOT);
    if (index < 0) return;
    RECT slot{}, bar{};
    m_wndToolBar.GetItemRect(index, &slot);
    m_wndToolBar.GetClientRect(&bar);
    // For example, with the slot at 200, a bar 350 wide gives 150 and one 600 wide gives the full
    // 300. A bar ending before the slot gives 0.
    const int width = std::clamp<int>(bar.right - slot.left, 0, kModeLabelWidth);
    const RECT wanted{slot.left, 1, slot.left + width, slot.bottom};
    RECT now{};
    ::GetWindowRect(m_modeLabel.m_hWnd, &now);
    ::MapWindowPoints(nullptr, m_wndToolBar.m_hWnd, reinterpret_cast<POINT*>(&now), 2);
    // An unchanged rectangle is skipped, so ordinary resizes do not repaint the label every time.
    if (::EqualRect(&now, &wanted)) return;
    // The centred text moves with the label's width: the old picture is not copied
    // into the new rectangle (it would leave the text of the old width beside the new
    // one), the whole label paints again.
    ::SetWindowPos(m_modeLabel.m_hWnd, nullptr, wanted.left, wanted.top,
                   wanted.right - wanted.left, wanted.bottom - wanted.top,
                   SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOCOPYBITS);
    ::InvalidateRect(m_modeLabel.m_hWnd, nullptr, TRUE);
}

void CMainFrame::SetModeLabel(const std::string& text) {
    if (m_modeLabel.m_hWnd) m_modeLabel.SetWindowText(text);
}

std::string CMainFrame::ModeLabel() const {
    return m_modeLabel.m_hWnd ? m_modeLabel.GetWindowText() : std::string();
}

void CMainFrame::SetWarningIcon(const std::string& warningsText) {
    m_warningsText = warningsText;
    if (!m_warningIcon.m_hWnd) return;
    HICON icon = nullptr;
    if (!warningsText.empty()) {
        // LR_SHARED leaves the icon's lifetime to the system, so it is never destroyed here.
        icon = static_cast<HICON>(::LoadImageA(::GetModuleHandleA(nullptr),
                                               MAKEINTRESOURCEA(IDI_RATE_WARNING), IMAGE_ICON, 16,
                                               16, LR_SHARED));
    }
    // The icon is set only when it changes, so repeated calls with the same warnings do nothing.
    if (m_warningIcon.GetIcon() != icon) m_warningIcon.SetIcon(icon);
}

void CMainFrame::OnStatusIcon() {
    if (m_warningsText.empty()) return;
    MessageBoxWithHelp(m_hWnd, m_warningsText, MB_OK | MB_ICONEXCLAMATION, 0x1E707);
}

void CMainFrame::ToggleToolBar() {
    m_toolBarShown = !m_toolBarShown;
    m_wndToolBar.ShowWindow(m_toolBarShown ? SW_SHOW : SW_HIDE);
    RecalcLayout();
}

void CMainFrame::ToggleStatusBar() {
    m_statusBarShown = !m_statusBarShown;
    m_wndStatusBar.ShowWindow(m_statusBarShown ? SW_SHOW : SW_HIDE);
    RecalcLayout();
    // The views are told to update, since the area left to them has changed.
    if (CDocument* doc = GetActiveDocument()) doc->UpdateAllViews(nullptr);
}

void CMainFrame::OnSize(UINT type, int cx, int cy) {
    CFrameWnd::OnSize(type, cx, cy);
    // The status bar was just laid out again, so the icon follows its pane.
    CStatusControl::Reposition(&m_warningIcon);
    FitModeLabel();
}

void CMainFrame::RecordPanelsAndSaveSettings() {
    CHistogram* model = Model();
    if (!model) return;
    // Panels are recorded before saving, so the saved settings include them.
    if (CTessarinView* view = TessarinView()) view->RecordAndClosePanels();
    if (!model->SaveSettings()) AfxMessageBox(kSettingsWriteFailedText, MB_OK | MB_ICONEXCLAMATION);
}

void CMainFrame::OnSetPreviewMode(BOOL preview, CPrintPreviewState* state) {
    // The preview state and the view are kept only while the preview lasts; leaving it clears the
    // state.
    m_previewState = preview ? state : nullptr;
    m_previewFlag = preview ? 1 : 0;
    if (preview) m_previewActiveView = GetActiveView();
    CFrameWnd::OnSetPreviewMode(preview, state);
}

void CMainFrame::OnClose() {
    // In print preview a close only ends the preview.
    if (IsInPrintPreview()) {
        ClosePrintPreview();
        return;
    }
    RecordPanelsAndSaveSettings();
    CDocument* doc = GetActiveDocument();
    // SaveModified false means the user cancelled, so the window stays open.
    if (doc && !doc->SaveModified()) return;
    DestroyWindow();
}

void SetStatusPaneText(const std::string& text) {
    CWinApp* app = AfxGetApp();
    auto* frame = app ? dynamic_cast<CMainFrame*>(app->m_pMainWnd) : nullptr;
    if (!frame || !frame->m_hWnd || !frame->StatusBar().m_hWnd) return;
    // Pane 1 is kStatusPane by the order of kIndicators.
    frame->StatusBar().SetPaneText(1, text, FALSE);
    frame->StatusBar().UpdateWindow();
}
