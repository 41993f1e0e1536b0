/*
 * Connects the chart model in CurveCtrlCore to a Win32 window. It registers the window class, adds
 * a tooltip child, and turns mouse and capture messages into the core's OnLeftDown, OnMouseMoveAt,
 * OnRightDown and OnLeftUp calls. It also carries out the core's callbacks for repainting, parent
 * notification and drag start and end. Paint does the drawing, into a memory DC from OnPaint or
 * directly from OnDraw. Leave tracking, the size cursor and a release in progress are kept in
 * flags between messages.
 */
#include "curve_ctrl.h"

#include <commctrl.h>
#include <ole2.h>

#include "app_object.h"
#include "gdi.h"
#include "memory_dc.h"

LRESULT CALLBACK FrameworkWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

namespace {

// OLE stays initialised for the thread's lifetime once it worked, as the class library
// does for its programs.
void EnsureOleInitialised() {
    // Kept per thread, so each thread that builds a control tries until one attempt works; a
    // failure shows the message and the next construction tries again.
    thread_local bool initialised = false;
    if (initialised) return;
    if (SUCCEEDED(::OleInitialize(nullptr))) {
        initialised = true;
        return;
    }
    AfxMessageBox(
        "OLE initialization failed. Make sure that the OLE libraries are the correct "
        "version");
}

ChartPoint ToChartPoint(LPARAM lParam) {
    // The words go through short so that positions left of or above the client area, which arrive
    // as large unsigned words while the mouse is captured, become negative.
    return ChartPoint{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
}

}  // namespace

CCurveCtrl::CCurveCtrl() {
    // Runs on every construction; the class lookup inside RegisterWindowClass makes repeats return
    // early.
    RegisterWindowClass();
    EnsureOleInitialised();
}

CCurveCtrl::~CCurveCtrl() = default;

bool CCurveCtrl::RegisterWindowClass() {
    HINSTANCE instance = ::GetModuleHandleA(nullptr);
    WNDCLASSA wc{};
    // Already registered by an earlier control, so nothing is registered again.
    if (::GetClassInfoA(instance, kClassName, &wc)) return true;
    wc.style = CS_HREDRAW | CS_VREDRAW | CS_DBLCLKS;
    // The framework's procedure binds the window to its object; a window of this class
    // made without one (from a dialog template) gets the default handling.
    wc.lpfnWndProc = FrameworkWindowProc;
    wc.hInstance = instance;
    wc.hCursor = ::LoadCursorA(nullptr, IDC_ARROW);
    // A system colour index plus one is the form a class brush takes for a system colour.
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    wc.lpszClassName = kClassName;
    return ::RegisterClassA(&wc) != 0;
}

BOOL CCurveCtrl::Create(const RECT& rect, CWnd* parent, UINT id, DWORD style) {
    if (!CreateEx(0, kClassName, "", style, rect.left, rect.top, rect.right - rect.left,
                  rect.bottom - rect.top, parent ? parent->m_hWnd : nullptr,
                  reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)))) {
        return FALSE;
    }
    // The tooltip needs the control's handle as its owner and as its tool, so it is made only
    // after CreateEx succeeded.
    CreateToolTip();
    return TRUE;
}

void CCurveCtrl::CreateToolTip() {
    m_toolTip = ::CreateWindowExA(WS_EX_TOPMOST, TOOLTIPS_CLASSA, nullptr,
                                  WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX, CW_USEDEFAULT,
                                  CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, m_hWnd, nullptr,
                                  ::GetModuleHandleA(nullptr), nullptr);
    if (!m_toolTip) return;
    TTTOOLINFOA tool{};
    tool.cbSize = sizeof tool;
    // TTF_IDISHWND makes the whole control the tool, named by its handle in uId; SetToolTipText
    // and the relay use the same hwnd and uId pair to reach it.
    tool.uFlags = TTF_IDISHWND;
    tool.hwnd = m_hWnd;
    tool.uId = reinterpret_cast<UINT_PTR>(m_hWnd);
    // This text shows until OnMouseMove sets the text of a selected point.
    tool.lpszText = const_cast<char*>("Control ToolTips");
    ::SendMessageA(m_toolTip, TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&tool));
    ::SendMessageA(m_toolTip, TTM_ACTIVATE, TRUE, 0);
}

void CCurveCtrl::SetToolTipText(const std::string& text) {
    if (!m_toolTip) return;
    TTTOOLINFOA tool{};
    tool.cbSize = sizeof tool;
    tool.hwnd = m_hWnd;
    tool.uId = reinterpret_cast<UINT_PTR>(m_hWnd);
    tool.lpszText = const_cast<char*>(text.c_str());
    ::SendMessageA(m_toolTip, TTM_UPDATETIPTEXTA, 0, reinterpret_cast<LPARAM>(&tool));
}

void CCurveCtrl::RelayToToolTip(UINT msg, WPARAM wParam, LPARAM lParam) {
    if (!m_toolTip) return;
    MSG relayed{};
    relayed.hwnd = m_hWnd;
    relayed.message = msg;
    relayed.wParam = wParam;
    relayed.lParam = lParam;
    relayed.time = ::GetMessageTime();
    const DWORD pos = ::GetMessagePos();
    // The screen position of the current message, sign-extended per coordinate in the same way as
    // client coordinates.
    relayed.pt = POINT{static_cast<short>(LOWORD(pos)), static_cast<short>(HIWORD(pos))};
    ::SendMessageA(m_toolTip, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&relayed));
}

bool CCurveCtrl::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    switch (msg) {
        case WM_ERASEBKGND:  // the paint covers every pixel
            *result = 1;
            return true;
        case WM_MOUSEMOVE:
            OnMouseMove(static_cast<UINT>(wParam), POINT{static_cast<short>(LOWORD(lParam)),
                                                         static_cast<short>(HIWORD(lParam))});
            // Relayed only while no drag runs, so the tip does not pop up over a point that is
            // being moved.
            if (m_toolTip && !IsDragging()) RelayToToolTip(msg, wParam, lParam);
            *result = 0;
            return true;
        case WM_MOUSELEAVE:
            // TrackMouseEvent fires once; after a leave, the next move must ask for it again.
            m_trackingLeave = false;
            OnMouseLeft();
            RequestRepaint();
            *result = 0;
            return true;
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK:  // a quick second click counts as a click of its own
            // A click switches the tip off; OnMouseMove switches it back on over a selected point.
            if (m_toolTip) ::SendMessageA(m_toolTip, TTM_ACTIVATE, FALSE, 0);
            // The second argument is true when Shift or Control is held.
            OnLeftDown(ToChartPoint(lParam), (wParam & (MK_SHIFT | MK_CONTROL)) != 0);
            *result = 0;
            return true;
        case WM_LBUTTONUP:
            ReleaseDrag();
            *result = 0;
            return true;
        case WM_RBUTTONDOWN:
        case WM_RBUTTONDBLCLK:
            OnRightDown(ToChartPoint(lParam));
            *result = 0;
            return true;
        case WM_SETCURSOR:
            // While the last move or a drag asked for the size cursor, the class arrow must not
            // replace it; outside the client area the default handling runs.
            if (m_sizeCursor && LOWORD(lParam) == HTCLIENT) {
                ::SetCursor(::LoadCursorA(nullptr, IDC_SIZEALL));
                *result = TRUE;
                return true;
            }
            break;
        case WM_CAPTURECHANGED:
            // Another window took the mouse: the drag ends as if the button went up.
            if (reinterpret_cast<HWND>(lParam) != m_hWnd) ReleaseDrag();
            break;
        default:
            break;
    }
    // Every case that breaks, and every message not handled above, goes to the base class.
    return CWnd::OnMessage(msg, wParam, lParam, result);
}

void CCurveCtrl::ReleaseDrag() {
    // The parent's answer to the release may take the mouse (a message box): that
    // change of capture must not release the same drag a second time.
    if (m_releasing || !IsDragging()) return;
    m_releasing = true;
    // An empty point is passed, both for a real button release and for a lost capture.
    OnLeftUp(ChartPoint{});
    m_releasing = false;
}

void CCurveCtrl::OnMouseMove(UINT /*flags*/, POINT p) {
    if (!m_trackingLeave) {
        // Asked for on the first move after entry; when the request fails the flag stays false, so
        // the next move tries again.
        TRACKMOUSEEVENT track{sizeof track, TME_LEAVE, m_hWnd, 0};
        m_trackingLeave = ::TrackMouseEvent(&track) != FALSE;
    }
    const MoveResult moved = OnMouseMoveAt(ChartPoint{p.x, p.y});
    // Kept so that WM_SETCURSOR holds the size cursor between moves.
    m_sizeCursor = moved.sizeCursor;
    if (moved.sizeCursor) ::SetCursor(::LoadCursorA(nullptr, IDC_SIZEALL));
    if (moved.onSelectedPoint) {
        SetToolTipText(moved.tooltip);
        if (m_toolTip) ::SendMessageA(m_toolTip, TTM_ACTIVATE, TRUE, 0);
    }
}

void CCurveCtrl::RequestRepaint() {
    if (m_hWnd) ::InvalidateRect(m_hWnd, nullptr, FALSE);
}

long CCurveCtrl::NotifyParent(int code, CCurve* curve, int index, float x, float y) {
    if (!m_hWnd) return 0;
    // The owner comes before the parent, so a control in a popup reports to the window that owns
    // it; with no recipient the result is 0, which means the change is not refused.
    HWND recipient = ::GetWindow(m_hWnd, GW_OWNER);
    if (!recipient) recipient = ::GetParent(m_hWnd);
    if (!recipient || !::IsWindow(recipient)) return 0;
    NMCURVE nm{};
    nm.hdr.hwndFrom = m_hWnd;
    // idFrom is the control's ID given to Create, and it is also sent as the WM_NOTIFY wParam.
    nm.hdr.idFrom = static_cast<UINT_PTR>(::GetDlgCtrlID(m_hWnd));
    nm.hdr.code = static_cast<UINT>(code);
    nm.curve = curve;
    nm.index = index;
    nm.x = x;
    nm.y = y;
    return static_cast<long>(
        ::SendMessageA(recipient, WM_NOTIFY, nm.hdr.idFrom, reinterpret_cast<LPARAM>(&nm)));
}

void CCurveCtrl::OnDragStarted() {
    ::SetCapture(m_hWnd);
    m_sizeCursor = true;
    ::SetCursor(::LoadCursorA(nullptr, IDC_SIZEALL));
}

void CCurveCtrl::OnDragEnded() {
    m_sizeCursor = false;
    ::SetCursor(::LoadCursorA(nullptr, IDC_ARROW));
    // Released only while this window still holds capture.
    if (::GetCapture() == m_hWnd) ::ReleaseCapture();
}

void CCurveCtrl::OnPaint() {
    CPaintDC dc(this);
    RECT client{};
    GetClientRect(&client);
    CMemoryDC memory(dc, client);
    Paint(memory, client);
}

void CCurveCtrl::OnDraw(CDC& dc) {
    RECT client{};
    GetClientRect(&client);
    // Printing uses the same Paint, with the client rectangle of this window.
    Paint(dc, client);
}
