#pragma once
// HTML Help of Windows, loaded on first use from hhctrl.ocx. The library may be
// missing or its viewer unusable (Wine without its HTML engine): a call then does
// nothing and reports false, it never waits or fails hard.

#include <windows.h>

#include <string>

class HtmlHelpLink {
  public:
    // HtmlHelpA(caller, file, command, data); the returned window, null when the call
    // failed or HTML Help is not available.
    HWND Call(HWND caller, const std::string& file, UINT command, DWORD_PTR data);
    // The full-text search page (an empty query, not run).
    HWND ShowSearch(HWND caller, const std::string& file);
    bool Available();

  private:
    using HtmlHelpFn = HWND(WINAPI*)(HWND, LPCSTR, UINT, DWORD_PTR);
    HtmlHelpFn Function();

    bool m_loaded = false;
    HMODULE m_module = nullptr;
    HtmlHelpFn m_function = nullptr;
};

// The full-text-search query record of HTML Help (its layout on x64).
struct HelpFtsQuery {
    int cbStruct;
    BOOL fUniCodeStrings;
    LPCSTR pszSearchQuery;
    LONG iProximity;
    BOOL fStemmedSearch;
    BOOL fTitleOnly;
    BOOL fExecute;
    LPCSTR pszWindow;
};
static_assert(sizeof(HelpFtsQuery) == 40, "HTML Help full-text-search record");
