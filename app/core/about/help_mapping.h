#pragma once
// The program's help requests in the older WinHelp terms, turned into HTML Help
// commands, and where the help file is. Portable: the call into HTML Help is the
// Windows side's (app/ui/about/html_help_win.cpp).

#include <cstdint>
#include <string>

// WinHelp request codes (values of the Windows help interface).
constexpr unsigned kHelpContext = 0x0001;
constexpr unsigned kHelpIndex = 0x0003;
constexpr unsigned kHelpContextPopup = 0x0008;
constexpr unsigned kHelpFinder = 0x000B;

// HTML Help commands.
constexpr unsigned kHhDisplayToc = 0x0001;
constexpr unsigned kHhDisplayIndex = 0x0002;
constexpr unsigned kHhDisplaySearch = 0x0003;
constexpr unsigned kHhHelpContext = 0x000F;

// Help contexts the class library derives from ids: a command, a resource (window or
// dialog template), a message prompt.
constexpr uint32_t kHelpBaseCommand = 0x10000;
constexpr uint32_t kHelpBaseResource = 0x20000;

struct HtmlHelpCall {
    bool call = false;  // false: the request is ignored
    unsigned command = 0;
    uintptr_t data = 0;
};

// Context and context pop-up requests show the context's topic (with the data), the
// index request the index and the finder request the table of contents (both with
// data 0); any other request is ignored.
HtmlHelpCall MapWinHelp(uintptr_t data, unsigned request);

// The help file next to the program: the module path with its last four characters
// (the extension) replaced by ".chm". A path without a four-character extension gets
// ".chm" appended, so the result always names a ".chm" file.
std::string HelpFilePath(const std::string& modulePath);
