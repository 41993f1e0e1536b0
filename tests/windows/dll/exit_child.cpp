// Child of the process-exit test: opens and initialises device 0 through TS770Lib.dll
// (behind the simulated host module), starts a histogram measurement and ends the
// process with ExitProcess while the histogramming thread runs, leaving "exit" in the
// host module's log right before.

#include <windows.h>

#include <cstdio>

#include "ts770_dll.h"

int main() {
    Ts770Dll dll;
    auto open = TS770_DLL_FN(dll, TS770_OpenDevice);
    auto initialize = TS770_DLL_FN(dll, TS770_Initialize);
    auto startMeas = TS770_DLL_FN(dll, TS770_StartMeas);
    if (open == nullptr || initialize == nullptr || startMeas == nullptr) return 2;
    char serial[8];
    if (open(0, serial) != 0 || initialize(0, MODE_HIST, REFSRC_INTERNAL) != 0) return 3;
    if (startMeas(0, 100000) != 0) return 4;

    char path[MAX_PATH];
    const DWORD n = GetEnvironmentVariableA("TS770_SIMHOST_LOG", path, sizeof path);
    if (n == 0 || n >= sizeof path) return 5;
    FILE* log = std::fopen(path, "a");
    if (log == nullptr) return 6;
    std::fputs("exit\n", log);
    std::fclose(log);
    ExitProcess(0);
}
