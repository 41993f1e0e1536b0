#pragma once
// Where a module of this process lives on disk, as UTF-8 text. Windows builds only.

#include <windows.h>

extern "C" {

// Full path of `module`'s file. Returns its length in bytes, or -1. The text is written
// (not terminated) only when it fits in `size` bytes; `lastBackslash`, when given, then
// receives the index of its last '\\' (-1 when it has none). Called with no buffer and
// size 0 it only reports the length.
int GetModuleFilePath(HMODULE module, char* buffer, int size, int* lastBackslash);

// The same for the module that contains this code: TS770Lib.dll itself.
int GetLibraryPath(char* buffer, int size, int* lastBackslash);

}  // extern "C"
