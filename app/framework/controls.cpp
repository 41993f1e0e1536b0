/*
 * Creates the standard controls as child windows and implements a status bar whose panes are named
 * by command ids. CStatusBar keeps each pane's id, style, width and text in m_panes and pushes
 * them to the window. SetIndicators measures the panes, RecalcLayout turns their widths into part
 * edges, and ApplyPaneText sends one pane's text and flags. OnUpdateCmdUI wraps each named pane in
 * a PaneCmdUI, so command update handlers can hide, pop out or retitle it.
 */
#include "controls.h"

#include "app_object.h"

namespace {
// For a child window the menu parameter carries the control id. The rectangle's right and bottom
// become width and height, so an empty rectangle makes a zero-sized window.
BOOL CreateControl(CWnd* control, const char* cls, const char* text, DWORD style, const RECT& r,
                   CWnd* parent, UINT id) {
    return control->CreateEx(0, cls, text, style, r.left, r.top, r.right - r.left, r.bottom - r.top,
                             parent ? parent->m_hWnd : nullptr,
                             reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)));
}
}  // namespace

BOOL CStatic::Create(const char* text, DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    return CreateControl(this, "STATIC", text, style, rect, parent, id);
}

BOOL CButton::Create(const char* text, DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    return CreateControl(this, "BUTTON", text, style, rect, parent, id);
}

BOOL CEdit::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    return CreateControl(this, "EDIT", "", style, rect, parent, id);
}

BOOL CComboBox::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    return CreateControl(this, "COMBOBOX", "", style, rect, parent, id);
}

BOOL CSpinButtonCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    return CreateControl(this, UPDOWN_CLASSA, "", style, rect, parent, id);
}

BOOL CProgressCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    return CreateControl(this, PROGRESS_CLASSA, "", style, rect, parent, id);
}

namespace {
// The name under which Create stores the object pointer on the bar window; FromHandle reads it
// back.
constexpr const char* kStatusBarProperty = "Ts770StatusBar";
}

BOOL CStatusBar::Create(CWnd* parent, DWORD style, UINT id) {
    RECT none{};
    if (!CreateControl(this, STATUSCLASSNAMEA, "", style, none, parent, id)) return FALSE;
    ::SetPropA(m_hWnd, kStatusBarProperty, this);
    return TRUE;
}

CStatusBar* CStatusBar::FromHandle(HWND bar) {
    // A window without the property, such as one not made by Create, gives null.
    return bar ? static_cast<CStatusBar*>(::GetPropA(bar, kStatusBarProperty)) : nullptr;
}

BOOL CStatusBar::SetIndicators(const UINT* ids, int count) {
    m_panes.clear();
    HDC dc = ::GetDC(m_hWnd);
    // Text is measured in the bar's own font, or in the default GUI font when it has none.
    HGDIOBJ old = ::SelectObject(
        dc, GetFont() ? static_cast<HGDIOBJ>(GetFont()) : ::GetStockObject(DEFAULT_GUI_FONT));
    for (int i = 0; i < count; ++i) {
        // Pane 0 always stretches without borders. A separator keeps width 0, and no string is
        // loaded for it.
        Pane pane{ids[i], i == 0 ? SBPS_STRETCH | SBPS_NOBORDERS : SBPS_NORMAL, 0, {}};
        if (ids[i] != ID_SEPARATOR) {
            std::string text = AfxLoadString(ids[i]);
            SIZE size{};
            ::GetTextExtentPoint32A(dc, text.c_str(), static_cast<int>(text.size()), &size);
            pane.width = size.cx;
        }
        m_panes.push_back(pane);
    }
    ::SelectObject(dc, old);
    ::ReleaseDC(m_hWnd, dc);
    RecalcLayout();
    return TRUE;
}

int CStatusBar::CommandToIndex(UINT id) const {
    for (size_t i = 0; i < m_panes.size(); ++i) {
        // Returns the first pane with the id, or -1 when no pane has it.
        if (m_panes[i].id == id) return static_cast<int>(i);
    }
    return -1;
}

UINT CStatusBar::GetItemID(int index) const {
    return index >= 0 && index < static_cast<int>(m_panes.size())
               ? m_panes[static_cast<size_t>(index)].id
               : 0;
}

void CStatusBar::GetItemRect(int index, RECT* rect) const {
    *rect = RECT{};
    ::SendMessageA(m_hWnd, SB_GETRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(rect));
    // A pane squeezed to nothing, or pushed off the bar's right edge, is not visible.
    RECT client{};
    ::GetClientRect(m_hWnd, &client);
    if (rect->right <= rect->left || rect->left >= client.right) *rect = RECT{};
}

void CStatusBar::ApplyPaneText(int index) {
    const Pane& pane = m_panes[static_cast<size_t>(index)];
    WPARAM flags = static_cast<WPARAM>(index);
    if (pane.style & SBPS_NOBORDERS) flags |= SBT_NOBORDERS;
    if (pane.style & SBPS_POPOUT) flags |= SBT_POPOUT;
    // A disabled pane shows empty text while its stored text is kept, so enabling it again brings
    // the text back at the next send.
    const char* text = (pane.style & SBPS_DISABLED) ? "" : pane.text.c_str();
    ::SendMessageA(m_hWnd, SB_SETTEXTA, flags, reinterpret_cast<LPARAM>(text));
}

BOOL CStatusBar::SetPaneText(int index, const std::string& text, BOOL update) {
    if (index < 0 || index >= static_cast<int>(m_panes.size())) return FALSE;
    m_panes[static_cast<size_t>(index)].text = text;
    ApplyPaneText(index);
    if (update) UpdateWindow();
    return TRUE;
}

std::string CStatusBar::GetPaneText(int index) const {
    if (index < 0 || index >= static_cast<int>(m_panes.size())) return {};
    return m_panes[static_cast<size_t>(index)].text;
}

void CStatusBar::SetPaneInfo(int index, UINT id, UINT style, int width) {
    if (index < 0 || index >= static_cast<int>(m_panes.size())) return;
    Pane& pane = m_panes[static_cast<size_t>(index)];
    pane.id = id;
    pane.style = style;
    pane.width = width;
    RecalcLayout();
}

void CStatusBar::GetPaneInfo(int index, UINT* id, UINT* style, int* width) const {
    if (index < 0 || index >= static_cast<int>(m_panes.size())) return;
    const Pane& pane = m_panes[static_cast<size_t>(index)];
    *id = pane.id;
    *style = pane.style;
    *width = pane.width;
}

void CStatusBar::RecalcLayout() {
    if (!m_hWnd) return;
    SendMessage(WM_SIZE);  // the bar fits itself to its parent
    RECT client{};
    GetClientRect(&client);
    constexpr int kGap = 8;  // border and padding of a pane
    // Example: a client width of 500 and two more panes of widths 60 and 40 give fixed 116. Pane 0
    // then ends at 384 and the others at 452 and 500, and the last edge is replaced by -1.
    int fixed = 0;
    for (size_t i = 1; i < m_panes.size(); ++i) fixed += m_panes[i].width + kGap;
    std::vector<int> rights(m_panes.size());
    int x = client.right - fixed;
    // Pane 0's edge is clamped to 0 when the other panes need more than the client width.
    if (!m_panes.empty()) rights[0] = x > 0 ? x : 0;
    for (size_t i = 1; i < m_panes.size(); ++i) {
        x += m_panes[i].width + kGap;
        rights[i] = x;
    }
    if (!rights.empty()) rights.back() = -1;  // the last pane reaches the grip
    SendMessage(SB_SETPARTS, rights.size(), reinterpret_cast<LPARAM>(rights.data()));
    // Each pane's text and border flags are sent again under the new parts.
    for (size_t i = 0; i < m_panes.size(); ++i) ApplyPaneText(static_cast<int>(i));
}

UINT CStatusBar::GetPaneStyle(int index) const {
    if (index < 0 || index >= static_cast<int>(m_panes.size())) return 0;
    return m_panes[static_cast<size_t>(index)].style;
}

void CStatusBar::SetPaneStyle(int index, UINT style) {
    if (index < 0 || index >= static_cast<int>(m_panes.size())) return;
    Pane& pane = m_panes[static_cast<size_t>(index)];
    // An unchanged style returns early, so idle-time updates that repeat the same state send
    // nothing to the window.
    if (pane.style == style) return;
    pane.style = style;
    ApplyPaneText(index);
}

namespace {
// A status pane being updated: disabled hides its text, a check pops it out.
class PaneCmdUI : public CCmdUI {
  public:
    PaneCmdUI(CStatusBar& bar, int index) : m_bar(bar), m_index(index) {}
    void Enable(BOOL on) override {
        // Calls the base so the recorded enabled state matches, then sets or clears SBPS_DISABLED.
        CCmdUI::Enable(on);
        UINT style = m_bar.GetPaneStyle(m_index);
        m_bar.SetPaneStyle(m_index, on ? style & ~SBPS_DISABLED : style | SBPS_DISABLED);
    }
    void SetCheck(int check) override {
        UINT style = m_bar.GetPaneStyle(m_index);
        // Any nonzero check, including indeterminate 2, pops the pane out.
        m_bar.SetPaneStyle(m_index, check ? style | SBPS_POPOUT : style & ~SBPS_POPOUT);
    }
    void SetText(const std::string& text) override {
        // Text is set only when it changed, and without an immediate repaint.
        if (m_bar.GetPaneText(m_index) != text) m_bar.SetPaneText(m_index, text, FALSE);
    }

  private:
    CStatusBar& m_bar;
    int m_index;
};
}  // namespace

void CStatusBar::OnUpdateCmdUI(CCmdTarget* target, bool disableIfNoHandler) {
    for (size_t i = 0; i < m_panes.size(); ++i) {
        // Separator panes name no command and are never updated.
        if (m_panes[i].id == ID_SEPARATOR) continue;
        PaneCmdUI ui(*this, static_cast<int>(i));
        // The pane's id becomes the command id of this update.
        ui.m_nID = m_panes[i].id;
        ui.DoUpdate(target, disableIfNoHandler);
    }
}
