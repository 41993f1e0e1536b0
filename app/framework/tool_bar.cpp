/*
 * Builds the tool bar's buttons from a list of command ids. It keeps that list beside the control,
 * with a gap flag for each entry, so ids can be looked up by index and updated at idle time.
 * OnUpdateCmdUI runs each button's update handler through a ButtonCmdUI. That object changes the
 * control's enabled and checked state only when it differs from what the bar already shows.
 */
#include "tool_bar.h"

#include "controls.h"

BOOL CToolBar::Create(CWnd* parent, DWORD style, UINT id) {
    if (!CreateEx(0, TOOLBARCLASSNAMEA, "", style, 0, 0, 0, 0, parent ? parent->m_hWnd : nullptr,
                  reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)))) {
        return FALSE;
    }
    // The control must know the TBBUTTON size before any button is added.
    SendMessage(TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON));
    return TRUE;
}

BOOL CToolBar::SetButtons(const UINT* ids, int count) {
    while (SendMessage(TB_BUTTONCOUNT) > 0) SendMessage(TB_DELETEBUTTON, 0);
    m_ids.assign(ids, ids + count);
    m_gaps.assign(static_cast<size_t>(count), false);
    std::vector<TBBUTTON> buttons(static_cast<size_t>(count));
    int image = 0;
    for (int i = 0; i < count; ++i) {
        TBBUTTON& b = buttons[static_cast<size_t>(i)];
        b.idCommand = static_cast<int>(ids[i]);
        b.fsState = TBSTATE_ENABLED;
        b.fsStyle = ids[i] == ID_SEPARATOR ? BTNS_SEP : BTNS_BUTTON;
        m_gaps[static_cast<size_t>(i)] = ids[i] == ID_SEPARATOR;
        // Images are numbered over real buttons only. Ids {10, 0, 11} give button 10 image 0, then
        // a gap, then button 11 image 1.
        b.iBitmap = ids[i] == ID_SEPARATOR ? 0 : image++;
    }
    return SendMessage(TB_ADDBUTTONSA, buttons.size(), reinterpret_cast<LPARAM>(buttons.data())) !=
           0;
}

BOOL CToolBar::LoadBitmap(UINT bitmapId, int imageCount) {
    TBADDBITMAP bitmap{::GetModuleHandleA(nullptr), bitmapId};
    return SendMessage(TB_ADDBITMAP, static_cast<WPARAM>(imageCount),
                       reinterpret_cast<LPARAM>(&bitmap)) != -1;
}

UINT CToolBar::GetItemID(int index) const {
    return index >= 0 && index < GetCount() ? m_ids[static_cast<size_t>(index)] : 0;
}

bool CToolBar::IsButtonEnabled(UINT id) const {
    return ::SendMessageA(m_hWnd, TB_ISBUTTONENABLED, id, 0) != 0;
}

bool CToolBar::IsButtonChecked(UINT id) const {
    return ::SendMessageA(m_hWnd, TB_ISBUTTONCHECKED, id, 0) != 0;
}

namespace {
// A tool-bar button being updated.
class ButtonCmdUI : public CCmdUI {
  public:
    explicit ButtonCmdUI(HWND bar) : m_bar(bar) {}
    void Enable(BOOL on) override {
        CCmdUI::Enable(on);
        // Sends a change only when the shown state differs, so an unchanged button gets no message
        // on each idle pass.
        if ((::SendMessageA(m_bar, TB_ISBUTTONENABLED, m_nID, 0) != 0) != (on != FALSE)) {
            ::SendMessageA(m_bar, TB_ENABLEBUTTON, m_nID, MAKELPARAM(on ? TRUE : FALSE, 0));
        }
    }
    void SetCheck(int check) override {
        if ((::SendMessageA(m_bar, TB_ISBUTTONCHECKED, m_nID, 0) != 0) != (check != 0)) {
            ::SendMessageA(m_bar, TB_CHECKBUTTON, m_nID, MAKELPARAM(check ? TRUE : FALSE, 0));
        }
    }
    void SetText(const std::string&) override {}  // buttons show pictures

  private:
    HWND m_bar;
};
}  // namespace

void CToolBar::OnUpdateCmdUI(CCmdTarget* target, bool disableIfNoHandler) {
    for (size_t i = 0; i < m_ids.size(); ++i) {
        const UINT id = m_ids[i];
        // Gaps have no command to update. The flag also covers gaps made by SetButtonSeparator,
        // which keep a real id.
        if (id == ID_SEPARATOR || m_gaps[i]) continue;
        ButtonCmdUI ui(m_hWnd);
        ui.m_nID = id;
        ui.DoUpdate(target, disableIfNoHandler);
    }
}

int CToolBar::RecalcLayout() {
    // Before the bar's window exists there is no height, and the caller gets 0.
    if (!m_hWnd) return 0;
    SendMessage(TB_AUTOSIZE);
    RECT r{};
    GetWindowRect(&r);
    return r.bottom - r.top;
}
