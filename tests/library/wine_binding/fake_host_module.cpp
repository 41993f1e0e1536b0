// A stand-in for the Wine host module: checks the table's interface version like the
// real one (-4 when it differs) and, when it accepts, sets the host flag and leaves the
// slots alone.

#include <windows.h>

#include <cstdint>

extern "C" __declspec(dllexport) int bvusbhostentry(void* table) {
    if (table == nullptr) return -1;
    auto* words = static_cast<int32_t*>(table);
    if (words[1] != 0x00050000) return -4;
    words[2] = 1;
    return 0;
}

BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID) {
    return TRUE;
}
