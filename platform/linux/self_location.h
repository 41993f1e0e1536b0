#pragma once
// Where the Linux library and the running program live on disk, for the debug report's
// "Lib path".

extern "C" {

// Full, resolved path of the library file that contains this code. Returns the path's
// length, or -1. The path is copied (without a terminating zero) only when `buffer` is
// given and the length fits in `size`; `lastSlash`, when given, then receives the index of
// the path's last '/'. Called with no buffer it only reports the length.
int GetLibraryPath(char* buffer, int size, int* lastSlash);

// The same for the running program (from /proc/self/exe).
int GetExecutablePath(char* buffer, int size, int* lastSlash);

}  // extern "C"
