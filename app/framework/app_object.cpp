#include "app_object.h"

#include <commctrl.h>

#include "wnd.h"

namespace {
CWinApp* g_app = nullptr;
}

CWinApp* AfxGetApp() {
    return g_app;
}

std::string AfxLoadString(UINT id) {
    char text[1024] = {};
    int n = ::LoadStringA(::GetModuleHandleA(nullptr), id, text, sizeof text);
    return std::string(text, static_cast<size_t>(n > 0 ? n : 0));
}

void AfxInitControls() {
    static bool done = false;
    if (done) return;
    done = true;
    INITCOMMONCONTROLSEX icc{sizeof icc, ICC_WIN95_CLASSES | ICC_BAR_CLASSES | ICC_PROGRESS_CLASS |
                                             ICC_UPDOWN_CLASS | ICC_STANDARD_CLASSES};
    ::InitCommonControlsEx(&icc);
    // The rich-edit classes register when their library is loaded; it stays loaded.
    if (!::LoadLibraryA("Msftedit.dll")) ::LoadLibraryA("Riched20.dll");
}

CWinApp::CWinApp(const char* title) {
    g_app = this;
    m_bAutoDelete = FALSE;
    if (title) m_appTitle = title;
    m_pszAppName = m_appTitle.c_str();
}

CWinApp::~CWinApp() {
    if (g_app == this) g_app = nullptr;
    m_hThread = nullptr;  // the process's main thread is not ours to close
}

void CWinApp::SetRegistryKey(const char* key) {
    m_registryKey = key ? key : "";
}

HKEY CWinApp::OpenSection(const char* section, bool create) const {
    if (m_registryKey.empty()) return nullptr;
    std::string path = "Software\\" + m_registryKey + "\\" + m_appTitle + "\\" + section;
    HKEY key = nullptr;
    LONG rc = create ? ::RegCreateKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0,
                                         KEY_READ | KEY_WRITE, nullptr, &key, nullptr)
                     : ::RegOpenKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &key);
    return rc == ERROR_SUCCESS ? key : nullptr;
}

UINT CWinApp::GetProfileInt(const char* section, const char* entry, int defaultValue) const {
    HKEY key = OpenSection(section, false);
    if (!key) return static_cast<UINT>(defaultValue);
    DWORD value = 0, type = 0, size = sizeof value;
    LONG rc =
        ::RegQueryValueExA(key, entry, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size);
    ::RegCloseKey(key);
    if (rc != ERROR_SUCCESS || type != REG_DWORD) return static_cast<UINT>(defaultValue);
    return value;
}

BOOL CWinApp::WriteProfileInt(const char* section, const char* entry, int value) {
    HKEY key = OpenSection(section, true);
    if (!key) return FALSE;
    DWORD v = static_cast<DWORD>(value);
    LONG rc =
        ::RegSetValueExA(key, entry, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), sizeof v);
    ::RegCloseKey(key);
    return rc == ERROR_SUCCESS;
}

std::string CWinApp::GetProfileString(const char* section, const char* entry,
                                      const char* defaultValue) const {
    std::string fallback = defaultValue ? defaultValue : "";
    HKEY key = OpenSection(section, false);
    if (!key) return fallback;
    DWORD type = 0, size = 0;
    LONG rc = ::RegQueryValueExA(key, entry, nullptr, &type, nullptr, &size);
    std::string text;
    if (rc == ERROR_SUCCESS && type == REG_SZ) {
        text.resize(size + 1);
        rc = ::RegQueryValueExA(key, entry, nullptr, &type, reinterpret_cast<BYTE*>(text.data()),
                                &size);
        text.resize(rc == ERROR_SUCCESS ? ::lstrlenA(text.c_str()) : 0);
    }
    ::RegCloseKey(key);
    return rc == ERROR_SUCCESS && type == REG_SZ ? text : fallback;
}

BOOL CWinApp::WriteProfileString(const char* section, const char* entry, const char* value) {
    HKEY key = OpenSection(section, true);
    if (!key) return FALSE;
    LONG rc = value ? ::RegSetValueExA(key, entry, 0, REG_SZ, reinterpret_cast<const BYTE*>(value),
                                       static_cast<DWORD>(::lstrlenA(value) + 1))
                    : ::RegDeleteValueA(key, entry);
    ::RegCloseKey(key);
    return rc == ERROR_SUCCESS;
}

BOOL CWinApp::GetProfileBinary(const char* section, const char* entry,
                               std::vector<BYTE>* data) const {
    data->clear();
    HKEY key = OpenSection(section, false);
    if (!key) return FALSE;
    DWORD type = 0, size = 0;
    LONG rc = ::RegQueryValueExA(key, entry, nullptr, &type, nullptr, &size);
    if (rc == ERROR_SUCCESS && type == REG_BINARY) {
        data->resize(size);
        rc = ::RegQueryValueExA(key, entry, nullptr, &type, data->data(), &size);
    }
    ::RegCloseKey(key);
    if (rc != ERROR_SUCCESS || type != REG_BINARY) data->clear();
    return rc == ERROR_SUCCESS && type == REG_BINARY;
}

BOOL CWinApp::WriteProfileBinary(const char* section, const char* entry, const void* data,
                                 UINT bytes) {
    HKEY key = OpenSection(section, true);
    if (!key) return FALSE;
    LONG rc = ::RegSetValueExA(key, entry, 0, REG_BINARY, static_cast<const BYTE*>(data), bytes);
    ::RegCloseKey(key);
    return rc == ERROR_SUCCESS;
}

BOOL CWinApp::OnIdle(LONG) {
    return FALSE;
}

int CWinApp::Run() {
    MSG msg{};
    LONG idleCount = 0;
    bool idle = true;
    for (;;) {
        while (idle && !::PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE)) {
            if (!OnIdle(idleCount++)) idle = false;
        }
        BOOL got = ::GetMessageA(&msg, nullptr, 0, 0);
        if (got <= 0) {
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
    if (app->m_appTitle.empty()) app->m_appTitle = AfxLoadString(AFX_IDS_APP_TITLE);
    app->m_pszAppName = app->m_appTitle.c_str();
    AfxInitControls();
    // A program whose InitInstance ends it returns ExitInstance's code.
    if (!app->InitInstance()) return app->ExitInstance();
    return app->Run();
}

int AfxMessageBox(const std::string& text, UINT type, UINT /*helpId*/) {
    CWinApp* app = AfxGetApp();
    HWND owner = ::GetActiveWindow();
    if (!owner && app && app->m_pMainWnd) owner = app->m_pMainWnd->m_hWnd;
    const char* title = app && !app->m_appTitle.empty() ? app->m_appTitle.c_str() : nullptr;
    return ::MessageBoxA(owner, text.c_str(), title, type);
}
