// This machine's values for the system text: GetVersionExA, kernel32's file version,
// the product name in the registry, and the library's Wine host flag.
#include <windows.h>

#include <cstring>

#include "system_text.h"
#include "transport/transport_table.h"
#include "version_info.h"

namespace {

// On failure the version fields keep their zero defaults, which BuildSystemText prints as 0.0.0.0.
void QueryWindowsVersion(SystemInfo& info) {
    OSVERSIONINFOA v{};
    v.dwOSVersionInfoSize = sizeof v;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    if (!GetVersionExA(&v)) return;
#pragma GCC diagnostic pop
    info.major = v.dwMajorVersion;
    info.minor = v.dwMinorVersion;
    info.build = v.dwBuildNumber;
    info.platformId = v.dwPlatformId;
}

std::string Kernel32Version() {
    char dir[MAX_PATH] = {};
    // n is zero on failure, or larger than the buffer when the path does not fit. In either case
    // kernel32 is not loaded and the empty CVersionInfo gives the text.
    UINT n = GetSystemDirectoryA(dir, sizeof dir);
    CVersionInfo version;
    if (n > 0 && n < sizeof dir)
        version.LoadFromFile((std::string(dir) + "\\kernel32.dll").c_str());
    return version.GetVersionText();
}

void QueryProductName(SystemInfo& info) {
    HKEY key;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion", 0,
                      KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) {
        return;
    }
    char name[1024] = {};
    DWORD size = sizeof name - 1;  // always terminated
    DWORD type = 0;
    // Only string-typed values are accepted; any other type leaves haveProductName false.
    if (RegQueryValueExA(key, "ProductName", nullptr, &type, reinterpret_cast<BYTE*>(name),
                         &size) == ERROR_SUCCESS &&
        (type == REG_SZ || type == REG_EXPAND_SZ)) {
        info.haveProductName = true;
        info.productName.assign(name, strnlen(name, sizeof name - 1));
    }
    RegCloseKey(key);
}

}  // namespace

// Each part is queried on its own, so a part that fails leaves only its own fields at their
// defaults.
SystemInfo QuerySystemInfo() {
    SystemInfo info;
    QueryWindowsVersion(info);
    info.kernel32Version = Kernel32Version();
    QueryProductName(info);
    info.runningInWine = g_transport.hostFlag != 0;
    return info;
}
