// Set-up of libts770.so when it is loaded: the debug report's "Lib path" line asks the
// library core for the path, and the core asks the lookup installed here.

#include "library_path.h"
#include "self_location.h"

namespace {

bool LinuxLibraryPath(char* buffer, size_t size) {
    if (buffer == nullptr || size < 2) return false;
    const int room = size - 1 > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int>(size - 1);
    int length = ::GetLibraryPath(buffer, room, nullptr);
    if (length < 0 || length > room) return false;
    buffer[length] = '\0';
    return true;
}

// Runs once when the shared object is loaded, before any TS770_ call.
struct InstallLibraryPath {
    InstallLibraryPath() { SetLibraryPathProvider(&LinuxLibraryPath); }
} g_installLibraryPath;

}  // namespace
