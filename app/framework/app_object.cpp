/*
 * Runs the life of the single application object: the constructor stores itself as the global that
 * AfxGetApp returns, and AfxWinMain fills its start-up fields from that global, initialises the
 * controls, runs InitInstance and then Run. Run alternates OnIdle calls, while the queue is empty,
 * with message dispatch until WM_QUIT arrives. AfxMessageBox and AfxLoadString read the same
 * global for the owner window and the title.
 */
#include "app_object.h"

#include <commctrl.h>

#include "system_library.h"
#include "wnd.h"

namespace {
CWinApp* g_app = nullptr;
constexpr UINT kIdFilePrintSetup = 57606;
}  // namespace

CWinApp* AfxGetApp() {
    return g_app;
}

std::string AfxLoadString(UINT id) {
    char text[1024] = {};
    // LoadStringA returns 0 for a missing entry, so n is clamped and the result is an empty
    // string.
    int n = ::LoadStringA(::GetModuleHandleA(nullptr), id, text, sizeof text);
    return std::string(text, static_cast<size_t>(n > 0 ? n : 0));
}

void AfxInitControls() {
    // A static flag makes later calls, from AfxWinMain or from tests, return at once.
    static bool done = false;
    if (done) return;
    done = true;
    INITCOMMONCONTROLSEX icc{sizeof icc, ICC_WIN95_CLASSES | ICC_BAR_CLASSES | ICC_PROGRESS_CLASS |
                                             ICC_UPDOWN_CLASS | ICC_STANDARD_CLASSES};
    ::InitCommonControlsEx(&icc);
    // The rich-edit classes register when their library is loaded; it stays loaded.
    if (!LoadSystemLibrary("Msftedit.dll")) LoadSystemLibrary("Riched20.dll");
}

CWinApp::CWinApp(const char* title) {
    // The last object constructed becomes the one AfxGetApp returns.
    g_app = this;
    m_bAutoDelete = FALSE;
    if (title) m_appTitle = title;
    m_pszAppName = m_appTitle.c_str();
    AddCommand(kIdFilePrintSetup, [this] { OnFilePrintSetup(); });
}

CWinApp::~CWinApp() {
    // Passing two nulls releases the printer settings still held, since KeepPrinterSettings lets
    // the replaced ones go.
    KeepPrinterSettings(nullptr, nullptr);
    if (g_app == this) g_app = nullptr;
    m_hThread = nullptr;  // the process's main thread is not ours to close
}

BOOL CWinApp::OnIdle(LONG count) {
    if (count == 0 && m_pMainWnd && m_pMainWnd->m_hWnd) m_pMainWnd->OnIdleUpdateCmdUI();
    return FALSE;
}

int CWinApp::Run() {
    MSG msg{};
    LONG idleCount = 0;
    bool idle = true;
    for (;;) {
        // PM_NOREMOVE only peeks; OnIdle is called with 0, 1, 2 and so on until it returns FALSE
        // or a message is waiting.
        while (idle && !::PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE)) {
            if (!OnIdle(idleCount++)) idle = false;
        }
        BOOL got = ::GetMessageA(&msg, nullptr, 0, 0);
        if (got <= 0) {
            // GetMessageA returns 0 for WM_QUIT, whose wParam is the exit code, and -1 on error,
            // which gives -1.
            m_exitCode = got == 0 ? static_cast<int>(msg.wParam) : -1;
            break;
        }
        if (!PreTranslateMessage(&msg)) {
            ::TranslateMessage(&msg);
            ::DispatchMessageA(&msg);
        }
        // Idle work again after input or paint, not after every timer tick.
        if (msg.message != WM_TIMER && msg.message != WM_MOUSEMOVE) {
            idle = true;
            idleCount = 0;
        }
    }
    return ExitInstance();
}

int AfxWinMain(HINSTANCE instance, LPSTR cmdLine, int cmdShow) {
    CWinApp* app = AfxGetApp();
    if (!app) return -1;
    app->m_hInstance = instance;
    app->m_lpCmdLine = cmdLine;
    app->m_nCmdShow = cmdShow;
    app->m_nThreadID = ::GetCurrentThreadId();
    app->MakeCurrent();
    // A title given to the constructor wins; otherwise the string-table entry is used.
    if (app->m_appTitle.empty()) app->m_appTitle = AfxLoadString(AFX_IDS_APP_TITLE);
    // Re-pointed because assigning m_appTitle may move its characters.
    app->m_pszAppName = app->m_appTitle.c_str();
    AfxInitControls();
    // A program whose InitInstance ends it returns ExitInstance's code.
    if (!app->InitInstance()) return app->ExitInstance();
    return app->Run();
}

int AfxMessageBox(const std::string& text, UINT type, UINT /*helpId*/) {
    CWinApp* app = AfxGetApp();
    HWND owner = ::GetActiveWindow();
    // With no active window, the main window owns the box.
    if (!owner && app && app->m_pMainWnd) owner = app->m_pMainWnd->m_hWnd;
    const char* title = app && !app->m_appTitle.empty() ? app->m_appTitle.c_str() : nullptr;
    return ::MessageBoxA(owner, text.c_str(), title, type);
}
