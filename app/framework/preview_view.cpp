/*
 * Implements print preview: a dialog bar whose controls are updated and tipped like tool-bar
 * buttons, and a view that shows the previewed view's pages. The view records each page into an
 * enhanced metafile against the printer's device context and plays it, scaled, onto the screen.
 * OnCreate records the current page, so SetPrintView must have succeeded first. Recorded pages are
 * cached by number until OnUpdate drops them. Page, page-count and zoom changes all go through
 * SetPage, which clamps the page and calls Changed to refresh the scroll bars, repaint and update
 * the bar's controls.
 */
#include "preview_view.h"

#include <commctrl.h>

#include <algorithm>
#include <string>

#include "app_object.h"
#include "frame_wnd.h"
#include "gdi.h"
#include "memory_dc.h"

namespace {

constexpr int kMargin = 8;  // screen pixels around and between the pages
constexpr int kShadow = 3;
// m_zoom indexes this table. Only index 0 fits whole pages to the window, and only then can two
// pages show.
constexpr int kZoomFactors[] = {1, 2, 4};  // page size relative to the fitting one
// Pixels moved by one arrow click on a scroll bar.
constexpr int kLineStep = 16;

// A control of a dialog bar as the update handlers see it.
class ControlCmdUI : public CCmdUI {
  public:
    explicit ControlCmdUI(HWND control) : m_control(control) {}
    void Enable(BOOL on) override {
        CCmdUI::Enable(on);
        // Both sides are reduced to bool, since the two BOOL values may be different nonzero
        // numbers. The control is touched only when its state really changes.
        if ((::IsWindowEnabled(m_control) != FALSE) != (on != FALSE)) {
            ::EnableWindow(m_control, on);
        }
    }
    void SetText(const std::string& text) override {
        char current[128] = {};
        ::GetWindowTextA(m_control, current, sizeof current);
        // The text is written only when it differs from what the control shows, so an unchanged
        // text causes no SetWindowText.
        if (text != current) ::SetWindowTextA(m_control, text.c_str());
    }

  private:
    HWND m_control;
};

}  // namespace

// ---- CDialogBar ----

BOOL CDialogBar::Create(CFrameWnd* frame, UINT templateId) {
    // The frame is kept so that the commands and update handlers of the bar's controls route
    // through it.
    m_frame = frame;
    return CDialog::Create(templateId, frame);
}

int CDialogBar::Height() const {
    RECT r{};
    // A bar not yet created has zero height.
    if (m_hWnd) ::GetWindowRect(m_hWnd, &r);
    return r.bottom - r.top;
}

void CDialogBar::UpdateButtons() {
    if (!m_hWnd || !m_frame) return;
    for (HWND child = ::GetWindow(m_hWnd, GW_CHILD); child != nullptr;
         child = ::GetWindow(child, GW_HWNDNEXT)) {
        const int id = ::GetDlgCtrlID(child);
        // Ids of zero or below are skipped, and so is 0xFFFF, the id that dialog templates give to
        // static labels.
        if (id <= 0 || id == 0xFFFF) continue;
        ControlCmdUI ui(child);
        ui.m_nID = static_cast<UINT>(id);
        // Each control is updated through the frame's routing, which may enable it or set its
        // text.
        ui.DoUpdate(m_frame, true);
    }
}

bool CDialogBar::OnCmdMsg(UINT id, CmdRequest request, CCmdUI* ui) {
    // Commands from the bar's controls go to the frame, so its usual routing finds the handler.
    return m_frame != nullptr && m_frame->OnCmdMsg(id, request, ui);
}

void CDialogBar::EnableToolTips() {
    // The tool tip is created once; later calls do nothing.
    if (!m_hWnd || m_toolTips) return;
    m_toolTips =
        ::CreateWindowExA(WS_EX_TOPMOST, TOOLTIPS_CLASSA, nullptr, WS_POPUP | TTS_ALWAYSTIP,
                          CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, m_hWnd,
                          nullptr, ::GetModuleHandleA(nullptr), nullptr);
    if (!m_toolTips) return;
    for (HWND child = ::GetWindow(m_hWnd, GW_CHILD); child != nullptr;
         child = ::GetWindow(child, GW_HWNDNEXT)) {
        // The tip is the part after the newline of the command's string.
        const std::string text = AfxLoadString(static_cast<UINT>(::GetDlgCtrlID(child)));
        const size_t newline = text.find('\n');
        // A control whose command string has no newline gets no tip.
        if (newline == std::string::npos) continue;
        std::string tip = text.substr(newline + 1);
        TOOLINFOA tool{};
        tool.cbSize = TTTOOLINFOA_V2_SIZE;
        // With TTF_IDISHWND, uId is the control's handle, and TTF_SUBCLASS lets the tool tip watch
        // that control's mouse messages itself.
        tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
        tool.hwnd = m_hWnd;
        tool.uId = reinterpret_cast<UINT_PTR>(child);
        // The tool tip copies the text during TTM_ADDTOOL, so the local string may go once the
        // call returns.
        tool.lpszText = tip.data();
        ::SendMessageA(m_toolTips, TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&tool));
    }
}

// ---- CPreviewView ----

CPreviewView::CPreviewView() {
    // Each preview command is registered on the view, together with the update handler where the
    // control's state or text depends on the view.
    AddCommand(AFX_ID_PREVIEW_CLOSE, [this] { OnPreviewClose(); });
    AddCommand(AFX_ID_PREVIEW_PRINT, [this] { OnPreviewPrint(); });
    AddCommand(AFX_ID_PREVIEW_NEXT, [this] { OnNextPage(); });
    AddUpdate(AFX_ID_PREVIEW_NEXT, [this](CCmdUI& ui) {
        // Next stays enabled while the last page shown is below the count. Page 3 with two shown
        // covers pages 3 and 4, so a count of 5 enables Next and a count of 4 does not.
        ui.Enable(m_page + static_cast<UINT>(m_pagesShown) - 1 < GetPageCount());
    });
    AddCommand(AFX_ID_PREVIEW_PREV, [this] { OnPrevPage(); });
    AddUpdate(AFX_ID_PREVIEW_PREV, [this](CCmdUI& ui) { ui.Enable(m_page > 1); });
    AddCommand(AFX_ID_PREVIEW_NUMPAGE, [this] { OnNumPageChange(); });
    AddUpdate(AFX_ID_PREVIEW_NUMPAGE, [this](CCmdUI& ui) {
        // The button names the other mode. It needs the unzoomed view; going to two pages also
        // needs more than one page.
        ui.SetText(m_pagesShown == 1 ? "&Two Page" : "&One Page");
        ui.Enable(m_zoom == 0 && (m_pagesShown == 2 || GetPageCount() > 1));
    });
    AddCommand(AFX_ID_PREVIEW_ZOOMIN, [this] { OnZoomIn(); });
    AddUpdate(AFX_ID_PREVIEW_ZOOMIN, [this](CCmdUI& ui) {
        // Zooming in stops at the last factor of the table.
        ui.Enable(m_zoom + 1 < static_cast<int>(std::size(kZoomFactors)));
    });
    AddCommand(AFX_ID_PREVIEW_ZOOMOUT, [this] { OnZoomOut(); });
    AddUpdate(AFX_ID_PREVIEW_ZOOMOUT, [this](CCmdUI& ui) { ui.Enable(m_zoom > 0); });
}

CPreviewView::~CPreviewView() {
    DropPages();
    // The printer device context came from OnPreparePrinting in SetPrintView and is deleted here.
    if (m_printer) ::DeleteDC(m_printer);
}

BOOL CPreviewView::SetPrintView(CView* printView) {
    // Once a printer context is held, further calls are refused.
    if (printView == nullptr || m_printer != nullptr) return FALSE;
    m_printView = printView;
    m_info.m_bPreview = TRUE;
    // OnPreparePrinting must both succeed and supply a printer context; without one there is
    // nothing to preview.
    if (!printView->OnPreparePrinting(&m_info) || m_info.m_pd.hDC == nullptr) return FALSE;
    m_printer = m_info.m_pd.hDC;
    // The drawing rectangle is the printable area in printer pixels.
    m_info.m_rectDraw = {0, 0, ::GetDeviceCaps(m_printer, HORZRES),
                         ::GetDeviceCaps(m_printer, VERTRES)};
    // Page numbers start at 1, even when the minimum page is 0.
    m_page = std::max<UINT>(1, m_info.GetMinPage());
    return TRUE;
}

UINT CPreviewView::GetPageCount() const {
    // A view that reports no pages still counts as one, so clamping and the Next test stay in
    // range.
    return std::max<UINT>(m_info.GetMaxPage(), 1);
}

CFrameWnd* CPreviewView::Frame() const {
    return GetParentFrame();
}

BOOL CPreviewView::CreateViewWindow(HWND parent, UINT id) {
    const char* cls =
        AfxRegisterWndClass(CS_HREDRAW | CS_VREDRAW, ::LoadCursor(nullptr, IDC_ARROW), nullptr);
    return CreateEx(0, cls, "", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_HSCROLL | WS_VSCROLL,
                    0, 0, 0, 0, parent, reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)));
}

int CPreviewView::OnCreate(CREATESTRUCTA& cs) {
    if (CView::OnCreate(cs) == -1) return -1;
    // The current page first: drawing it tells the view's page count.
    PageMetafile(m_page);
    return 0;
}

HENHMETAFILE CPreviewView::PageMetafile(UINT page) {
    auto found = m_pages.find(page);
    if (found != m_pages.end()) return found->second;
    // The whole printable area as the metafile's frame (in 0.01 mm), so that playing
    // it back maps the printer's pixels linearly onto the page on screen.
    const RECT frame{0, 0, ::GetDeviceCaps(m_printer, HORZSIZE) * 100,
                     ::GetDeviceCaps(m_printer, VERTSIZE) * 100};
    // Using the printer as reference records the page in the printer's resolution.
    HDC meta = ::CreateEnhMetaFileA(m_printer, nullptr, &frame, nullptr);
    if (meta == nullptr) return nullptr;
    {
        CDC dc;
        dc.Attach(meta);
        // The context is marked as printing, so the view draws as it does for a printer.
        dc.m_bPrinting = TRUE;
        m_info.m_nCurPage = page;
        m_info.m_bContinuePrinting = TRUE;
        // OnPrepareDC runs before OnPrint, in the same order as real printing.
        m_printView->OnPrepareDC(dc, &m_info);
        const int saved = ::SaveDC(meta);
        m_printView->OnPrint(dc, m_info);
        ::RestoreDC(meta, saved);
        dc.Detach();
    }
    HENHMETAFILE emf = ::CloseEnhMetaFile(meta);
    // A failed recording is not cached, so the next call tries again.
    if (emf != nullptr) m_pages[page] = emf;
    return emf;
}

void CPreviewView::DropPages() {
    for (auto& page : m_pages) ::DeleteEnhMetaFile(page.second);
    m_pages.clear();
}

void CPreviewView::OnUpdate(CView*, LPARAM, void*) {
    // Every cached page may now be out of date.
    DropPages();
    if (m_printer == nullptr) return;
    PageMetafile(m_page);  // may change the page count
    // SetPage then clamps the page to the new count: page 7 becomes page 5 when the count drops to
    // 5.
    SetPage(m_page);
}

void CPreviewView::SetPage(UINT page) {
    const UINT count = GetPageCount();
    // std::clamp needs a count of at least 1, which GetPageCount always gives.
    m_page = std::clamp<UINT>(page, 1, count);
    // Two pages need at least two; a one-page document falls back to one.
    if (m_pagesShown == 2 && count == 1) m_pagesShown = 1;
    Changed();
}

void CPreviewView::Changed() {
    // Before the window exists only the state changes; OnSize sets the scroll bars later.
    if (!m_hWnd) return;
    UpdateScrollBars();
    Invalidate(FALSE);
    if (m_toolBar) m_toolBar->UpdateButtons();
}

void CPreviewView::OnNextPage() {
    SetPage(m_page + 1);
}

void CPreviewView::OnPrevPage() {
    // Page 1 has no previous page.
    if (m_page > 1) SetPage(m_page - 1);
}

void CPreviewView::OnNumPageChange() {
    m_pagesShown = m_pagesShown == 1 ? 2 : 1;
    SetPage(m_page);
}

void CPreviewView::OnZoomIn() {
    if (m_zoom + 1 >= static_cast<int>(std::size(kZoomFactors))) return;
    ++m_zoom;
    // Scrolling restarts at the top left for the new size.
    m_scroll = {};
    SetPage(m_page);
}

void CPreviewView::OnZoomOut() {
    if (m_zoom == 0) return;
    --m_zoom;
    m_scroll = {};
    SetPage(m_page);
}

void CPreviewView::OnPreviewClose() {
    if (CFrameWnd* frame = Frame()) frame->ClosePrintPreview();
}

void CPreviewView::OnPreviewPrint() {
    // The preview closes first; the print command then reaches the previewed view.
    const HWND view = m_printView ? m_printView->m_hWnd : nullptr;
    OnPreviewClose();
    if (view) ::PostMessageA(view, WM_COMMAND, kIdFilePrint, 0);
}

SIZE CPreviewView::PaperPixels() const {
    SIZE paper{::GetDeviceCaps(m_printer, PHYSICALWIDTH),
               ::GetDeviceCaps(m_printer, PHYSICALHEIGHT)};
    // A printer that reports no physical size falls back to its printable area. Neither side may
    // be zero, since later code divides by both.
    if (paper.cx <= 0 || paper.cy <= 0) {
        paper = {::GetDeviceCaps(m_printer, HORZRES), ::GetDeviceCaps(m_printer, VERTRES)};
    }
    return {std::max<LONG>(paper.cx, 1), std::max<LONG>(paper.cy, 1)};
}

SIZE CPreviewView::PageOnScreen() const {
    RECT client{};
    GetClientRect(&client);
    const SIZE paper = PaperPixels();
    const int shown = m_zoom == 0 ? m_pagesShown : 1;
    // Each page gets the client width less a margin at both sides and between pages, divided by
    // the pages shown. A client 800 wide showing 2 pages gives (800 - 24) / 2 = 388.
    const double width = (client.right - (shown + 1) * kMargin) / static_cast<double>(shown);
    const double height = client.bottom - 2.0 * kMargin;
    // The smaller of the two scales is taken, and never below zero in a tiny window. Paper 5100 by
    // 6600 in room 388 by 584 gives 0.0761, so the page is 388 by 502.
    const double fit = std::max(0.0, std::min(width / static_cast<double>(paper.cx),
                                              height / static_cast<double>(paper.cy)));
    const double scale = fit * kZoomFactors[m_zoom];
    return {static_cast<LONG>(paper.cx * scale), static_cast<LONG>(paper.cy * scale)};
}

void CPreviewView::UpdateScrollBars() {
    RECT client{};
    GetClientRect(&client);
    const SIZE page = PageOnScreen();
    // Only a zoomed view scrolls; an unzoomed page always fits, so both positions reset to 0.
    const int zoomed = m_zoom > 0;
    for (int bar : {SB_HORZ, SB_VERT}) {
        const int extent = (bar == SB_HORZ ? page.cx : page.cy) + 2 * kMargin;
        const int view = bar == SB_HORZ ? client.right : client.bottom;
        LONG& pos = bar == SB_HORZ ? m_scroll.x : m_scroll.y;
        // Positions are clamped to the part that can scroll: an extent of 1200 in an 800 view
        // allows 0 to 400.
        pos = zoomed ? std::clamp<LONG>(pos, 0, std::max(0, extent - view)) : 0;
        SCROLLINFO si{};
        si.cbSize = sizeof si;
        si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
        // nMax is the last position, so an extent of 1200 gives the range 0 to 1199 with a page of
        // 800.
        si.nMax = zoomed ? extent - 1 : 0;
        si.nPage = static_cast<UINT>(std::max(view, 0));
        si.nPos = pos;
        ::SetScrollInfo(m_hWnd, bar, &si, TRUE);
    }
}

void CPreviewView::Scroll(int bar, UINT code) {
    SCROLLINFO si{};
    si.cbSize = sizeof si;
    si.fMask = SIF_ALL;
    ::GetScrollInfo(m_hWnd, bar, &si);
    LONG& pos = bar == SB_HORZ ? m_scroll.x : m_scroll.y;
    switch (code) {
        case SB_LINEUP:
            pos -= kLineStep;
            break;
        case SB_LINEDOWN:
            pos += kLineStep;
            break;
        case SB_PAGEUP:
            // A page step moves by the visible size stored in nPage.
            pos -= static_cast<LONG>(si.nPage);
            break;
        case SB_PAGEDOWN:
            pos += static_cast<LONG>(si.nPage);
            break;
        case SB_THUMBTRACK:
        case SB_THUMBPOSITION:
            // nTrackPos holds the full 32-bit thumb position, not the 16-bit one in the message.
            pos = si.nTrackPos;
            break;
        default:
            // Other codes, such as SB_ENDSCROLL, change nothing and need no repaint.
            return;
    }
    // UpdateScrollBars clamps the new position, so a step past either end stops there.
    UpdateScrollBars();
    Invalidate(FALSE);
}

void CPreviewView::OnSize(UINT type, int cx, int cy) {
    CView::OnSize(type, cx, cy);
    // The fitting scale depends on the client size, so ranges and positions are recomputed.
    UpdateScrollBars();
}

bool CPreviewView::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    switch (msg) {
        case WM_ERASEBKGND:  // OnDraw covers every pixel
            *result = 1;
            return true;
        case WM_HSCROLL:
        case WM_VSCROLL:
            Scroll(msg == WM_HSCROLL ? SB_HORZ : SB_VERT, LOWORD(wParam));
            *result = 0;
            return true;
        default:
            return CView::OnMessage(msg, wParam, lParam, result);
    }
}

void CPreviewView::OnDraw(CDC& target) {
    RECT client{};
    GetClientRect(&client);
    // Drawing goes off screen and reaches the window in one copy when dc is destroyed as this
    // method returns, the early return included.
    CMemoryDC dc(target, client);
    ::FillRect(dc, &client, ::GetSysColorBrush(COLOR_APPWORKSPACE));
    // Without a printer only the background shows.
    if (m_printer == nullptr) return;
    const SIZE paper = PaperPixels();
    const SIZE page = PageOnScreen();
    // Screen pixels per printer pixel, taken from the page's width on screen.
    const double scale = static_cast<double>(page.cx) / static_cast<double>(paper.cx);
    const int shown = m_zoom == 0 ? m_pagesShown : 1;
    // The pages sit in the middle of the area where they are smaller than it, as on a
    // table; a zoomed page larger than the area scrolls from its margin.
    const int spanX = shown * (page.cx + kMargin) + kMargin;
    const int spanY = page.cy + 2 * kMargin;
    // Pages narrower than the client area are centred: a client 800 wide and a span of 700 give
    // 50. A wider zoomed span starts at 0 and moves with the scroll position.
    const int originX =
        static_cast<int>(std::max<LONG>(0, (client.right - spanX) / 2) - m_scroll.x);
    const int originY =
        static_cast<int>(std::max<LONG>(0, (client.bottom - spanY) / 2) - m_scroll.y);
    for (int i = 0; i < shown; ++i) {
        const UINT number = m_page + static_cast<UINT>(i);
        // On the last page in two-page mode, the second slot stays empty.
        if (number > GetPageCount()) break;
        const int left = originX + kMargin + i * (page.cx + kMargin);
        const int top = originY + kMargin;
        // The shadow is offset 3 pixels right and down; the sheet drawn after it covers all but
        // its edge.
        const RECT shadow{left + kShadow, top + kShadow, left + page.cx + kShadow,
                          top + page.cy + kShadow};
        ::FillRect(dc, &shadow, static_cast<HBRUSH>(::GetStockObject(BLACK_BRUSH)));
        const RECT sheet{left, top, left + page.cx, top + page.cy};
        ::FillRect(dc, &sheet, static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH)));
        HENHMETAFILE emf = PageMetafile(number);
        if (emf == nullptr) continue;
        // The printable area starts at the physical offset on the paper, so the metafile is played
        // into that part of the sheet, at the paper's scale.
        const int offsetX = ::GetDeviceCaps(m_printer, PHYSICALOFFSETX);
        const int offsetY = ::GetDeviceCaps(m_printer, PHYSICALOFFSETY);
        const RECT printable{left + static_cast<int>(offsetX * scale),
                             top + static_cast<int>(offsetY * scale),
                             left + static_cast<int>((offsetX + m_info.m_rectDraw.right) * scale),
                             top + static_cast<int>((offsetY + m_info.m_rectDraw.bottom) * scale)};
        const int saved = ::SaveDC(dc);
        ::IntersectClipRect(dc, sheet.left, sheet.top, sheet.right, sheet.bottom);
        ::SetStretchBltMode(dc, HALFTONE);
        ::PlayEnhMetaFile(dc, emf, &printable);
        ::RestoreDC(dc, saved);
    }
}
