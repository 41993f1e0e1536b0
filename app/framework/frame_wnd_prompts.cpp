// Fly-by prompts in the message pane and tool tips of the tool bar, both from the
// string of the command: "prompt\ntip".
#include "app_object.h"
#include "frame_wnd.h"

namespace {
constexpr UINT kIdleMessage = 0xE001;  // "Ready"

std::string PromptPart(UINT id) {
    // Returns the text before the first newline, or the whole string when it has none.
    std::string text = AfxLoadString(id);
    return text.substr(0, text.find('\n'));
}
std::string TipPart(UINT id) {
    std::string text = AfxLoadString(id);
    // Returns the text after the first newline, or an empty string when there is none, so such a
    // command shows an empty tip.
    const size_t newline = text.find('\n');
    return newline == std::string::npos ? std::string() : text.substr(newline + 1);
}
}  // namespace

void CFrameWnd::SetMessageText(const std::string& text) {
    // Pane 0 is the message pane; without a created status bar the text is dropped.
    if (m_pStatusBar && m_pStatusBar->m_hWnd) m_pStatusBar->SetPaneText(0, text, TRUE);
}

bool CFrameWnd::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    switch (msg) {
        case WM_MENUSELECT: {
            const UINT flags = HIWORD(wParam);
            const UINT item = LOWORD(wParam);
            // A flags word of 0xFFFF with a null menu handle is how the system reports that the
            // menu closed.
            if (flags == 0xFFFF && !lParam) {
                SetMessageText(AfxLoadString(kIdleMessage));  // the menu closed
            } else if (!(flags & (MF_POPUP | MF_SEPARATOR)) && item != 0) {
                SetMessageText(PromptPart(item));
            } else {
                // Popups, separators and items with id 0 have no prompt, so the pane is cleared.
                SetMessageText("");
            }
            *result = 0;
            return true;
        }
        case WM_EXITMENULOOP:
            // After the idle text is restored, the message still goes on to the base handling.
            SetMessageText(AfxLoadString(kIdleMessage));
            break;
        case kPreviewEndedMessage:
            // The private message is consumed here, so the base never sees it.
            DeleteEndedPreview();
            *result = 0;
            return true;
        default:
            break;
    }
    return CWnd::OnMessage(msg, wParam, lParam, result);
}

bool CFrameWnd::OnNotify(const NMHDR& header, LRESULT* result) {
    if (header.code == TTN_GETDISPINFOA) {
        auto& info = const_cast<NMTTDISPINFOA&>(reinterpret_cast<const NMTTDISPINFOA&>(header));
        // The tip is kept in a member because the tool tip reads lpszText after this handler
        // returns.
        m_tipText = TipPart(static_cast<UINT>(header.idFrom));
        info.lpszText = m_tipText.data();
        info.hinst = nullptr;
        *result = 0;
        return true;
    }
    if (header.code == TTN_GETDISPINFOW) {
        auto& info = const_cast<NMTTDISPINFOW&>(reinterpret_cast<const NMTTDISPINFOW&>(header));
        const std::string tip = TipPart(static_cast<UINT>(header.idFrom));
        ::MultiByteToWideChar(CP_ACP, 0, tip.c_str(), -1, info.szText,
                              static_cast<int>(sizeof info.szText / sizeof info.szText[0]));
        // The ANSI tip is converted into the notification's own fixed wide buffer, whose size is
        // counted in wide characters. That buffer needs to live no longer than the call.
        info.lpszText = info.szText;
        info.hinst = nullptr;
        *result = 0;
        return true;
    }
    // Only hot-item changes of this frame's own tool bar set the prompt; leaving the bar restores
    // the idle text.
    if (header.code == TBN_HOTITEMCHANGE && m_pToolBar && header.hwndFrom == m_pToolBar->m_hWnd) {
        const auto& hot = reinterpret_cast<const NMTBHOTITEM&>(header);
        if (hot.dwFlags & HICF_LEAVING) {
            SetMessageText(AfxLoadString(kIdleMessage));
        } else {
            SetMessageText(PromptPart(static_cast<UINT>(hot.idNew)));
        }
        *result = 0;
        return true;
    }
    return CWnd::OnNotify(header, result);
}
