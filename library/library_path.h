#pragma once
// Where the library file itself lives, for the debug report's "Lib path" line. The
// platform part of each build supplies the lookup (the Linux library from
// /proc/self/maps, the DLL from its module handle); builds without one (tests, the
// acquisition program's built-in copy) report nothing.

#include <cstddef>

// Writes the full path of the library file into `buffer` (zero-terminated) and
// returns true, or returns false when the path is not known.
using LibraryPathProvider = bool (*)(char* buffer, size_t size);

// Installs the platform's lookup (nullptr removes it). Call before the first report,
// e.g. from the shared object's constructor or DllMain's process attach.
void SetLibraryPathProvider(LibraryPathProvider provider);

// The installed lookup's answer; false without one.
bool GetLibraryPath(char* buffer, size_t size);
