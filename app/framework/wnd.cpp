/*
 * Binds C++ window objects to their windows through a window property and routes the messages of
 * those windows through one window procedure. FrameworkWindowProc finds the object, or binds the
 * one CreateEx marked as being created on this thread, then opens a MessageScope and lets the
 * object handle the message. In OnMessage, ReflectToChild first offers control notifications to
 * the control's own object, then Crack turns the message into a virtual handler call. A handler's
 * base version calls Default. Default runs the superclassed procedure or DefWindowProc, or for
 * dialogs leaves the message to the dialog manager, at most once per message.
 */
#include "wnd.h"

#include <mutex>
#include <set>

#include "gdi.h"
#include "handler_guard.h"
#include "message_scope.h"
#include "payload.h"

namespace {
// The object whose window is being created on this thread: the first message of the
// new window (sent before CreateWindowEx returns) binds it.
thread_local CWnd* t_creating = nullptr;
}  // namespace

thread_local MessageScope* MessageScope::t_current = nullptr;

// The window procedure of every framework window class and of every subclassed window.
LRESULT CALLBACK FrameworkWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    // A window with no property gets the object CreateEx marked for this thread. That happens at
    // the window's first message, which arrives inside CreateWindowEx, so the object sees
    // WM_CREATE too.
    CWnd* wnd = static_cast<CWnd*>(::GetPropA(hwnd, kObjectProperty));
    if (!wnd && t_creating) {
        wnd = t_creating;
        t_creating = nullptr;
        wnd->Bind(hwnd);
    }
    if (!wnd) return ::DefWindowProcA(hwnd, msg, wParam, lParam);

    LRESULT result = 0;
    {
        MessageScope scope(wnd, msg, wParam, lParam);
        // When no handler took the message, the result is the one Default already produced inside
        // a handler, or Default runs now, so the default runs once.
        if (!GuardedOnMessage(wnd, msg, wParam, lParam, &result)) {
            result = scope.defaulted ? scope.defaultResult : wnd->Default();
        }
    }
    // This runs after the scope is closed because OnFinalMessage may delete the object.
    if (msg == WM_NCDESTROY) wnd->OnFinalMessage();  // may delete wnd
    return result;
}

CWnd::~CWnd() {
    // Unregistering before restoring the old procedure or destroying the window means messages
    // sent by those calls find no object. They then fall to DefWindowProc or the old procedure.
    // Dialog windows are left as they are.
    if (m_bound && m_hWnd && ::IsWindow(m_hWnd)) {
        // Unbind first: the object is half destroyed, its overrides must not run.
        HWND hwnd = m_hWnd;
        Unregister();
        if (m_superProc) {
            ::SetWindowLongPtrA(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_superProc));
        } else if (!m_isDialog) {
            ::DestroyWindow(hwnd);
        }
    }
    Unregister();
}

void CWnd::Unregister() {
    // Removes the property only when it points to this object, so a wrapper over another object's
    // window leaves that binding in place.
    if (m_hWnd && ::GetPropA(m_hWnd, kObjectProperty) == this) {
        ::RemovePropA(m_hWnd, kObjectProperty);
    }
    m_bound = false;
}

void CWnd::Bind(HWND hwnd) {
    m_hWnd = hwnd;
    m_bound = true;
    ::SetPropA(hwnd, kObjectProperty, this);
}

void CWnd::Attach(HWND hwnd) {
    m_hWnd = hwnd;
    // Attach wraps a window without marking it bound, so Detach and DestroyWindow treat it as a
    // plain wrapper. It takes the property only when no object holds it.
    if (hwnd && !::GetPropA(hwnd, kObjectProperty)) ::SetPropA(hwnd, kObjectProperty, this);
}

HWND CWnd::Detach() {
    HWND hwnd = m_hWnd;
    if (m_bound) return nullptr;  // a bound window is not ours to hand out
    Unregister();
    m_hWnd = nullptr;
    return hwnd;
}

BOOL CWnd::SubclassWindow(HWND hwnd) {
    if (!hwnd || m_hWnd) return FALSE;
    CWnd* other = static_cast<CWnd*>(::GetPropA(hwnd, kObjectProperty));
    if (other && other != this) return FALSE;  // already taken over by another object
    Bind(hwnd);
    // The old procedure is kept so Default can pass messages on to it and the destructor can put
    // it back.
    m_superProc = reinterpret_cast<WNDPROC>(
        ::SetWindowLongPtrA(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&FrameworkWindowProc)));
    return TRUE;
}

BOOL CWnd::SubclassDlgItem(UINT id, CWnd* parent) {
    return parent ? SubclassWindow(::GetDlgItem(parent->m_hWnd, static_cast<int>(id))) : FALSE;
}

CWnd* CWnd::FromHandlePermanent(HWND hwnd) {
    return hwnd ? static_cast<CWnd*>(::GetPropA(hwnd, kObjectProperty)) : nullptr;
}

void CWnd::OnFinalMessage() {
    // Payloads still queued for this window are freed here (payload.h).
    // PeekMessage hands out a pending WM_QUIT whatever the filter: it is put back.
    MSG queued;
    while (
        ::PeekMessageA(&queued, m_hWnd, kPayloadPostedMessage, kPayloadPostedMessage, PM_REMOVE)) {
        if (queued.message == WM_QUIT) {
            ::PostQuitMessage(static_cast<int>(queued.wParam));
            break;
        }
        delete reinterpret_cast<CPayload*>(queued.lParam);
    }
    // From here the object owns no window. m_hWnd is null, its cached item wrappers are gone, and
    // the thread's loop ends if this was the main window.
    Unregister();
    m_items.clear();
    m_superProc = nullptr;
    m_hWnd = nullptr;
    AfxWindowEnded(this);
    PostNcDestroy();
}

LRESULT CWnd::Default() {
    MessageScope* scope = MessageScope::Current();
    // Default works only inside a message this object is handling. Called elsewhere, or during
    // another object's message, it returns 0.
    if (!scope || scope->wnd != this) return 0;
    // A second call within the same message returns the first result instead of running the
    // default again.
    if (scope->defaulted) return scope->defaultResult;
    scope->defaulted = true;
    if (m_isDialog) {
        scope->toDialogManager = true;
        return 0;
    }
    scope->defaultResult =
        m_superProc
            ? ::CallWindowProcA(m_superProc, m_hWnd, scope->msg, scope->wParam, scope->lParam)
            : ::DefWindowProcA(m_hWnd, scope->msg, scope->wParam, scope->lParam);
    return scope->defaultResult;
}

BOOL CWnd::CreateEx(DWORD exStyle, const char* className, const char* title, DWORD style, int x,
                    int y, int width, int height, HWND parent, HMENU menuOrId) {
    // Set just before CreateWindowEx so the framework procedure binds this object at the window's
    // first message. It is cleared afterwards whether or not creation worked.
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
    if (!m_bound) {  // a bound window clears itself on WM_NCDESTROY
        Unregister();
        m_hWnd = nullptr;
    }
    return ::DestroyWindow(hwnd);
}

BOOL CWnd::PreTranslateMessage(MSG*) {
    return FALSE;
}

BOOL AfxPreTranslateWindows(MSG* msg) {
    // Offers the message to the window it is for, then to each parent in turn, and stops after the
    // top-level window. A child's object therefore sees a key before its parents do.
    for (HWND hwnd = msg->hwnd; hwnd; hwnd = ::GetParent(hwnd)) {
        CWnd* wnd = CWnd::FromHandlePermanent(hwnd);
        if (wnd && wnd->PreTranslateMessage(msg)) return TRUE;
        if (!(::GetWindowLongA(hwnd, GWL_STYLE) & WS_CHILD)) break;  // the top-level window
    }
    return FALSE;
}

bool CWnd::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    // Control notifications go to the control's own object first. This window's handler runs only
    // if the control does not take them.
    if (ReflectToChild(msg, wParam, lParam, result)) return true;
    return Crack(msg, wParam, lParam, result);
}

bool CWnd::ReflectToChild(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    HWND control = nullptr;
    if (msg == WM_COMMAND || (msg >= WM_CTLCOLORMSGBOX && msg <= WM_CTLCOLORSTATIC)) {
        control = reinterpret_cast<HWND>(lParam);
    } else if (msg == WM_NOTIFY && lParam) {
        control = reinterpret_cast<const NMHDR*>(lParam)->hwndFrom;
    }
    CWnd* child = FromHandlePermanent(control);
    // Skips controls that have no object, and a notification a window sends about itself.
    if (!child || child == this) return false;
    if (msg == WM_COMMAND) return child->OnReflectCommand(HIWORD(wParam));
    if (msg == WM_NOTIFY) return child->OnReflectNotify(*reinterpret_cast<NMHDR*>(lParam), result);
    // The colour messages are numbered from WM_CTLCOLORMSGBOX, so the type runs from 0 for a
    // message box up to 6 for WM_CTLCOLORSTATIC (0x138 - 0x132).
    HBRUSH brush = child->OnReflectCtlColor(reinterpret_cast<HDC>(wParam), msg - WM_CTLCOLORMSGBOX);
    // A null brush leaves the colours to the parent, whose OnCtlColor then runs through Crack.
    if (!brush) return false;
    *result = reinterpret_cast<LRESULT>(brush);
    return true;
}

bool CWnd::Crack(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    MessageScope* scope = MessageScope::Current();
    // Yields the result Default stored during this message, or 0 when no handler called Default.
    auto defaulted = [&] { return scope && scope->wnd == this ? scope->defaultResult : 0; };
    switch (msg) {
        case WM_CREATE:
            *result = OnCreate(*reinterpret_cast<CREATESTRUCTA*>(lParam));
            return true;
        case WM_SIZE:
            OnSize(static_cast<UINT>(wParam), LOWORD(lParam), HIWORD(lParam));
            break;
        case WM_PAINT:
            OnPaint();
            break;
        case WM_TIMER:
            OnTimer(wParam);
            break;
        case WM_COMMAND:
            // A command that no handler takes is left unhandled, and FrameworkWindowProc runs the
            // default for it.
            if (!OnCommand(LOWORD(wParam), HIWORD(wParam), reinterpret_cast<HWND>(lParam))) {
                return false;
            }
            *result = 0;
            return true;
        case WM_NOTIFY:
            return OnNotify(*reinterpret_cast<NMHDR*>(lParam), result);
        case WM_CTLCOLORMSGBOX:
        case WM_CTLCOLOREDIT:
        case WM_CTLCOLORLISTBOX:
        case WM_CTLCOLORBTN:
        case WM_CTLCOLORDLG:
        case WM_CTLCOLORSCROLLBAR:
        case WM_CTLCOLORSTATIC:
            *result = reinterpret_cast<LRESULT>(OnCtlColor(reinterpret_cast<HDC>(wParam),
                                                           reinterpret_cast<HWND>(lParam),
                                                           msg - WM_CTLCOLORMSGBOX));
            return true;
        case WM_CONTEXTMENU:
            OnContextMenu(
                reinterpret_cast<HWND>(wParam),
                POINT{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))});
            break;
        case WM_INITMENUPOPUP:
            OnInitMenuPopup(reinterpret_cast<HMENU>(wParam), LOWORD(lParam), HIWORD(lParam));
            break;
        case WM_CLOSE:
            OnClose();
            break;
        case WM_DESTROY:
            OnDestroy();
            break;
        case kPayloadSentMessage:
            OnPayload(static_cast<UINT>(wParam), *reinterpret_cast<CPayload*>(lParam));
            *result = 1;
            return true;
        case kPayloadPostedMessage: {
            // The posted payload is owned here from now on and is freed when this case ends.
            std::unique_ptr<CPayload> payload(reinterpret_cast<CPayload*>(lParam));
            OnPayload(static_cast<UINT>(wParam), *payload);
            *result = 0;
            return true;
        }
        default:
            return false;
    }
    // A handler that called Default() answers with the default's result (a dialog's
    // Default() leaves the message to the dialog manager, see dialog.cpp).
    *result = defaulted();
    return true;
}

int CWnd::OnCreate(CREATESTRUCTA&) {
    return static_cast<int>(Default());
}
void CWnd::OnSize(UINT, int, int) {
    Default();
}
void CWnd::OnPaint() {
    if (m_superProc || m_isDialog) {  // a control or dialog paints itself
        Default();
        return;
    }
    CPaintDC dc(this);
    OnDraw(dc);
}
void CWnd::OnTimer(UINT_PTR) {
    Default();
}
bool CWnd::OnCommand(int id, int code, HWND control) {
    // Menu items (code 0), accelerators (code 1) and button clicks are commands.
    if (!control && code > 1) return false;
    // From a control, only a button click counts as a command. An edit's EN_CHANGE, for instance,
    // returns false and goes to the default.
    if (control && code != BN_CLICKED) return false;
    return RouteCommand(static_cast<UINT>(id));
}
bool CWnd::OnNotify(const NMHDR&, LRESULT* result) {
    *result = Default();
    return true;
}
HBRUSH CWnd::OnCtlColor(HDC, HWND, UINT) {
    return reinterpret_cast<HBRUSH>(Default());
}
void CWnd::OnContextMenu(HWND, POINT) {
    Default();
}
void CWnd::OnInitMenuPopup(HMENU, UINT, BOOL) {
    Default();
}
void CWnd::OnClose() {
    Default();
}
void CWnd::OnDestroy() {
    Default();
}

bool CWnd::RouteCommand(UINT id) {
    // A disabled command does nothing (a menu item cannot be chosen, but an accelerator
    // or a stale tool-bar button could still send it).
    if (!IsCommandEnabled(this, id)) return true;
    return OnCmdMsg(id, CmdRequest::Execute, nullptr);
}

std::string CWnd::GetWindowText() const {
    int n = ::GetWindowTextLengthA(m_hWnd);
    // The extra byte leaves room for the terminator GetWindowText writes. The string is then cut
    // to the count actually copied, which may be smaller than the length reported first.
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
    if (CWnd* own = FromHandlePermanent(item)) return own;
    // One wrapper per id is kept in m_items and re-pointed at the current control on each call.
    // Returned pointers stay valid until the window's final message clears the map.
    auto& slot = m_items[id];
    if (!slot) slot = std::make_unique<CWnd>();
    slot->m_hWnd = item;  // a plain wrapper: not registered as the control's object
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
    // Centres over the owner, or over the work area when there is no visible, non-minimised owner.
    // A 400-wide window over a 1920-wide area starting at 0 gets x = (1920 - 400) / 2 = 760.
    int x = area.left + ((area.right - area.left) - w) / 2;
    int y = area.top + ((area.bottom - area.top) - h) / 2;
    ::SetWindowPos(m_hWnd, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

bool SendPayload(HWND window, UINT id, CPayload& payload) {
    // The message is sent synchronously, so the caller keeps ownership and the payload may live on
    // its stack.
    if (!window || !::IsWindow(window)) return false;
    return ::SendMessageA(window, kPayloadSentMessage, id, reinterpret_cast<LPARAM>(&payload)) != 0;
}

bool PostPayload(HWND window, UINT id, std::unique_ptr<CPayload> payload) {
    if (!window || !payload) return false;
    if (!::PostMessageA(window, kPayloadPostedMessage, id,
                        reinterpret_cast<LPARAM>(payload.get()))) {
        return false;  // the payload is freed here
    }
    payload.release();  // the queue holds it now; the window frees it
    return true;
}

const char* AfxRegisterWndClass(UINT classStyle, HCURSOR cursor, HBRUSH background, HICON icon) {
    // One class per combination, named after its parameters (like the class library does).
    static std::mutex lock;
    static std::set<std::string> names;  // class names live as long as the process
    char buffer[96];
    wsprintfA(buffer, "Ts770Wnd:%x:%p:%p:%p", classStyle, static_cast<void*>(cursor),
              static_cast<void*>(background), static_cast<void*>(icon));
    // The lock covers both the set and the check-then-register step across threads.
    std::lock_guard<std::mutex> guard(lock);
    // std::set keeps each string's storage in place, so the returned pointer stays valid as later
    // names are added.
    const char* name = names.insert(buffer).first->c_str();
    WNDCLASSA wc{};
    HINSTANCE inst = ::GetModuleHandleA(nullptr);
    // A class already registered under this name is reused, so each combination is registered once
    // per process.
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
