// A host module that refuses every table, as bvusbhost does with a table it cannot take.

#include <windows.h>

extern "C" __declspec(dllexport) int bvusbhostentry(void*) {
    return -4;
}

BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID) {
    return TRUE;
}
