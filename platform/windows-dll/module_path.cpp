// The DLL's self-location, for the debug report's "Lib path" line.

#include "module_path.h"

#include <cstdlib>
#include <memory>

namespace {

constexpr DWORD kFirstNameChars = MAX_PATH;
constexpr DWORD kMostNameChars = 32768;  // the longest name Windows hands out

struct FreeDeleter {
    void operator()(wchar_t* p) const { std::free(p); }
};
using WideBuffer = std::unique_ptr<wchar_t, FreeDeleter>;

// The module's file name, grown until it is not cut. Empty on failure.
WideBuffer ModuleFileName(HMODULE module, DWORD* length) {
    for (DWORD chars = kFirstNameChars; chars <= kMostNameChars; chars *= 2) {
        WideBuffer name(static_cast<wchar_t*>(std::malloc(chars * sizeof(wchar_t))));
        if (!name) return nullptr;
        const DWORD n = GetModuleFileNameW(module, name.get(), chars);
        if (n == 0) return nullptr;
        if (n < chars) {
            *length = n;
            return name;
        }
    }
    return nullptr;  // still cut at the largest size
}

}  // namespace

extern "C" int GetModuleFilePath(HMODULE module, char* buffer, int size, int* lastBackslash) {
    DWORD nameLength = 0;
    WideBuffer name = ModuleFileName(module, &nameLength);
    if (!name) return -1;
    wchar_t full[MAX_PATH];
    const DWORD fullLength = GetFullPathNameW(name.get(), MAX_PATH, full, nullptr);
    if (fullLength == 0 || fullLength >= MAX_PATH) return -1;

    const int wideChars = static_cast<int>(fullLength);
    int length = 0;
    if (buffer != nullptr && size > 0) {
        length = WideCharToMultiByte(CP_UTF8, 0, full, wideChars, buffer, size, nullptr, nullptr);
    }
    const bool written = length > 0;
    if (!written) {
        length = WideCharToMultiByte(CP_UTF8, 0, full, wideChars, nullptr, 0, nullptr, nullptr);
        if (length <= 0) return -1;
    }
    // Only text that was really written is searched (a null buffer never is).
    if (written && length <= size && lastBackslash != nullptr) {
        *lastBackslash = -1;
        for (int i = length - 1; i >= 0; --i) {
            if (buffer[i] == '\\') {
                *lastBackslash = i;
                break;
            }
        }
    }
    return length;
}

extern "C" int GetLibraryPath(char* buffer, int size, int* lastBackslash) {
    HMODULE self = nullptr;
    if (!GetModuleHandleExA(
            GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
            reinterpret_cast<LPCSTR>(static_cast<int (*)(char*, int, int*)>(&GetLibraryPath)), &self)) {
        return -1;
    }
    return GetModuleFilePath(self, buffer, size, lastBackslash);
}
