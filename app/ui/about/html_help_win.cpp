/*
 * Resolves HtmlHelpA from hhctrl.ocx on first use and sends every help call through it. Function
 * tries the load only once, whether or not it works, and later calls reuse the stored pointer.
 * Call and ShowSearch return null without calling into the system when the load or the lookup
 * failed.
 */
#include "help_mapping.h"
#include "html_help.h"
#include "system_library.h"

HtmlHelpLink::HtmlHelpFn HtmlHelpLink::Function() {
    // m_loaded is set before the attempt, so a failed load is not retried on every call.
    if (!m_loaded) {
        m_loaded = true;
        // No error box of the system when the library is missing.
        UINT previous = ::SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
        m_module = LoadSystemLibrary("hhctrl.ocx");
        ::SetErrorMode(previous);
        if (m_module) {
            m_function = reinterpret_cast<HtmlHelpFn>(
                reinterpret_cast<void*>(::GetProcAddress(m_module, "HtmlHelpA")));
        }
    }
    return m_function;
}

bool HtmlHelpLink::Available() {
    return Function() != nullptr;
}

HWND HtmlHelpLink::Call(HWND caller, const std::string& file, UINT command, DWORD_PTR data) {
    HtmlHelpFn function = Function();
    return function ? function(caller, file.c_str(), command, data) : nullptr;
}

HWND HtmlHelpLink::ShowSearch(HWND caller, const std::string& file) {
    HelpFtsQuery query{};
    query.cbStruct = sizeof query;
    query.fUniCodeStrings = FALSE;
    query.pszSearchQuery = nullptr;
    query.iProximity = -1;
    query.fStemmedSearch = FALSE;
    query.fTitleOnly = FALSE;
    query.fExecute = FALSE;
    query.pszWindow = nullptr;
    return Call(caller, file, kHhDisplaySearch, reinterpret_cast<DWORD_PTR>(&query));
}
