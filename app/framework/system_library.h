#pragma once
// Loads a library of the system by name from the system folder only. A plain load by
// name also searches the program's folder, the current folder and PATH, where a file of
// the same name placed beside a data file would be loaded and run instead.

#include <windows.h>

inline HMODULE LoadSystemLibrary(const char* name) {
    return ::LoadLibraryExA(name, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
}
