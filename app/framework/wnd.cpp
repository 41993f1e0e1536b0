#include "wnd.h"

#include <mutex>
#include <set>

#include "win_thread.h"

namespace {
// The object whose window is being created on this thread: the first message of the
// new window (sent before CreateWindowEx returns) binds it.
thread_local CWnd* t_creating = nullptr;
}  // namespace

// The window procedure of every framework window class.
LRESULT CALLBACK FrameworkWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    // Only windows of framework classes come here; their object is in the user data.
    CWnd* wnd = reinterpret_cast<CWnd*>(::GetWindowLongPtrA(hwnd, GWLP_USERDATA));
    if (!wnd && t_creating) {
        wnd = t_creating;
        t_creating = nullptr;
        wnd->Bind(hwnd);
    }
    if (!wnd) return ::DefWindowProcA(hwnd, msg, wParam, lParam);

    LRESULT result = 0;
    bool handled = wnd->OnMessage(msg, wParam, lParam, &result);
    if (!handled) result = ::DefWindowProcA(hwnd, msg, wParam, lParam);
    if (msg == WM_NCDESTROY) wnd->OnFinalMessage();  // may delete wnd
    return result;
}

CWnd::~CWnd() {
    if (m_bound && m_hWnd && ::IsWindow(m_hWnd)) {
        // Unbind first: the object is half destroyed, its overrides must not run.
        ::SetWindowLongPtrA(m_hWnd, GWLP_USERDATA, 0);
        m_bound = false;
        ::DestroyWindow(m_hWnd);
    }
}

void CWnd::Bind(HWND hwnd) {
    m_hWnd = hwnd;
    m_bound = true;
    ::SetWindowLongPtrA(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
}

CWnd* CWnd::FromHandlePermanent(HWND hwnd) {
    if (!hwnd) return nullptr;
    char cls[16] = {};
    ::GetClassNameA(hwnd, cls, sizeof cls);
    // Dialogs keep their object in the dialog's own slot (dialog.cpp).
    if (lstrcmpA(cls, "#32770") == 0) return static_cast<CWnd*>(::GetPropA(hwnd, kDialogProperty));
    if (reinterpret_cast<WNDPROC>(::GetWindowLongPtrA(hwnd, GWLP_WNDPROC)) != FrameworkWindowProc)
        return nullptr;
    return reinterpret_cast<CWnd*>(::GetWindowLongPtrA(hwnd, GWLP_USERDATA));
}

void CWnd::OnFinalMessage() {
    CWinThread* thread = AfxGetThread();
    if (thread && thread->m_pMainWnd == this) {
        thread->m_pMainWnd = nullptr;
        ::PostQuitMessage(0);
    }
    m_items.clear();
    m_bound = false;
    m_hWnd = nullptr;
    PostNcDestroy();
}

BOOL CWnd::CreateEx(DWORD exStyle, const char* className, const char* title, DWORD style, int x,
                    int y, int width, int height, HWND parent, HMENU menuOrId) {
    t_creating = this;
    HWND hwnd = ::CreateWindowExA(exStyle, className, title, style, x, y, width, height, parent,
                                  menuOrId, ::GetModuleHandleA(nullptr), nullptr);
    t_creating = nullptr;
    if (!hwnd) return FALSE;
    if (!m_bound) Attach(hwnd);  // a class not of this framework: a plain wrapper
    return TRUE;
}

BOOL CWnd::DestroyWindow() {
    if (!m_hWnd) return FALSE;
    HWND hwnd = m_hWnd;
    if (!m_bound) m_hWnd = nullptr;  // a bound window clears itself on WM_NCDESTROY
    return ::DestroyWindow(hwnd);
}

HWND CWnd::Detach() {
    HWND hwnd = m_hWnd;
    m_hWnd = nullptr;
    return hwnd;
}

bool CWnd::OnMessage(UINT, WPARAM, LPARAM, LRESULT*) {
    return false;
}

std::string CWnd::GetWindowText() const {
    int n = ::GetWindowTextLengthA(m_hWnd);
    std::string text(static_cast<size_t>(n) + 1, '\0');
    n = ::GetWindowTextA(m_hWnd, text.data(), n + 1);
    text.resize(static_cast<size_t>(n > 0 ? n : 0));
    return text;
}

std::string CWnd::GetDlgItemText(int id) const {
    HWND item = ::GetDlgItem(m_hWnd, id);
    if (!item) return {};
    int n = ::GetWindowTextLengthA(item);
    std::string text(static_cast<size_t>(n) + 1, '\0');
    n = ::GetWindowTextA(item, text.data(), n + 1);
    text.resize(static_cast<size_t>(n > 0 ? n : 0));
    return text;
}

CWnd* CWnd::GetDlgItem(int id) {
    HWND item = ::GetDlgItem(m_hWnd, id);
    if (!item) return nullptr;
    auto& slot = m_items[id];
    if (!slot) slot = std::make_unique<CWnd>();
    slot->Attach(item);
    return slot.get();
}

void CWnd::CenterWindow(HWND alternateOwner) {
    RECT self{}, area{};
    ::GetWindowRect(m_hWnd, &self);
    HWND owner = alternateOwner ? alternateOwner : ::GetWindow(m_hWnd, GW_OWNER);
    if (owner && ::IsWindowVisible(owner) && !::IsIconic(owner)) {
        ::GetWindowRect(owner, &area);
    } else {
        ::SystemParametersInfoA(SPI_GETWORKAREA, 0, &area, 0);
    }
    int w = self.right - self.left, h = self.bottom - self.top;
    int x = area.left + ((area.right - area.left) - w) / 2;
    int y = area.top + ((area.bottom - area.top) - h) / 2;
    ::SetWindowPos(m_hWnd, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

const char* AfxRegisterWndClass(UINT classStyle, HCURSOR cursor, HBRUSH background, HICON icon) {
    // One class per combination, named after its parameters (like the class library does).
    static std::mutex lock;
    static std::set<std::string> names;  // class names live as long as the process
    char buffer[96];
    wsprintfA(buffer, "Ts770Wnd:%x:%p:%p:%p", classStyle, static_cast<void*>(cursor),
              static_cast<void*>(background), static_cast<void*>(icon));
    std::lock_guard<std::mutex> guard(lock);
    const char* name = names.insert(buffer).first->c_str();
    WNDCLASSA wc{};
    HINSTANCE inst = ::GetModuleHandleA(nullptr);
    if (::GetClassInfoA(inst, name, &wc)) return name;
    wc.style = classStyle;
    wc.lpfnWndProc = FrameworkWindowProc;
    wc.hInstance = inst;
    wc.hCursor = cursor;
    wc.hbrBackground = background;
    wc.hIcon = icon;
    wc.lpszClassName = name;
    ::RegisterClassA(&wc);
    return name;
}
