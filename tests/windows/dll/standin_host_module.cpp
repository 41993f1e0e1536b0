// A stand-in bvusbhost.dll that must never be loaded: it takes the table and says so
// (sets the host flag) without touching its slots.

#include <windows.h>

#include <cstdint>

extern "C" __declspec(dllexport) int bvusbhostentry(void* table) {
    static_cast<int32_t*>(table)[2] = 1;  // the host flag, after size and version
    return 0;
}

BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID) {
    return TRUE;
}
