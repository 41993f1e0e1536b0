// Probe of the host module search: loads TS770Lib.dll from its own folder, opens index 0
// (which makes the library look for the Wine host module) and prints one line,
//   host=<full path of the loaded bvusbhost module, or none> wine=<0|1>
// where wine says whether the library reports running under Wine (the host took the
// transport table). run-host-search-test.sh runs it from different folders and layouts.

#include <windows.h>
// clang-format off
#include <tlhelp32.h>
// clang-format on

#include <cstdio>
#include <string>
#include <vector>

#include "ts770_dll.h"

namespace {

// The loaded module whose file name starts with "bvusbhost", whatever its extension.
std::string LoadedHostModule() {
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPMODULE, GetCurrentProcessId());
    if (snapshot == INVALID_HANDLE_VALUE) return "unknown";
    std::string found = "none";
    MODULEENTRY32 entry = {};
    entry.dwSize = sizeof entry;
    for (BOOL more = Module32First(snapshot, &entry); more; more = Module32Next(snapshot, &entry)) {
        if (_strnicmp(entry.szModule, "bvusbhost", 9) == 0) found = entry.szExePath;
    }
    CloseHandle(snapshot);
    return found;
}

}  // namespace

int main() {
    Ts770Dll dll;
    auto open = TS770_DLL_FN(dll, TS770_OpenDevice);
    auto getDebugInfo = TS770_DLL_FN(dll, TS770_GetDebugInfo);
    if (open == nullptr || getDebugInfo == nullptr) {
        std::printf("TS770Lib.dll not loaded\n");
        return 1;
    }
    char serial[8];
    open(0, serial);
    std::vector<char> report(16384);
    getDebugInfo(0, report.data());
    const bool wine = std::string(report.data()).find("Running in Wine") != std::string::npos;
    std::printf("host=%s wine=%d\n", LoadedHostModule().c_str(), wine ? 1 : 0);
    return 0;
}
