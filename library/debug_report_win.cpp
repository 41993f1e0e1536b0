// Windows: the system's version, its product name from the registry, the platform
// width, and whether the library runs under Wine (the transport table's host flag).
#include <windows.h>

#include "debug_report.h"
#include "transport/transport_table.h"

namespace {

void QueryVersion(WindowsReportInfo& info) {
    OSVERSIONINFOA v{};
    v.dwOSVersionInfoSize = sizeof v;
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#endif
    if (GetVersionExA(&v)) {
        info.major = v.dwMajorVersion;
        info.minor = v.dwMinorVersion;
        info.build = v.dwBuildNumber;
        info.platformId = v.dwPlatformId;
    }
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif
}

void QueryProductName(WindowsReportInfo& info) {
    HKEY key;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion", 0,
                      KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) {
        return;
    }
    char name[1024] = {};
    DWORD size = sizeof name - 1;  // at most 1,023 bytes, always terminated
    DWORD type = 0;
    if (RegQueryValueExA(key, "ProductName", nullptr, &type, reinterpret_cast<BYTE*>(name),
                         &size) == ERROR_SUCCESS &&
        (type == REG_SZ || type == REG_EXPAND_SZ)) {
        info.haveProductName = true;
        info.productName.assign(name, strnlen(name, sizeof name - 1));
    }
    RegCloseKey(key);
}

}  // namespace

void AppendPlatformReportLines(ReportWriter& out) {
    WindowsReportInfo info;
    QueryVersion(info);
    QueryProductName(info);
    info.hostFlag = g_transport.hostFlag != 0;
    WriteWindowsReportLines(info, out);
}
