#pragma once
// The system part of the support text: the Windows version, kernel32's file
// version, the product name, the platform width and whether the library runs under
// Wine. The values come from QuerySystemInfo (system_info_win.cpp) in the program.

#include <string>

struct SystemInfo {
    unsigned major = 0, minor = 0, build = 0, platformId = 0;  // GetVersionExA
    std::string kernel32Version;                               // "a.b.c.d"
    bool haveProductName = false;
    std::string productName;     // HKLM\SOFTWARE\Microsoft\Windows NT\CurrentVersion
    bool runningInWine = false;  // the transport table's host flag
};

std::string BuildSystemText(const SystemInfo& info);

#ifdef _WIN32
// This machine's values (Windows build only).
SystemInfo QuerySystemInfo();
#endif
