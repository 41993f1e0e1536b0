/*
 * Keeps the platform's path lookup in an atomic pointer and forwards each request to it.
 */
#include "library_path.h"

#include <atomic>

namespace {
std::atomic<LibraryPathProvider> g_provider{nullptr};
}  // namespace

void SetLibraryPathProvider(LibraryPathProvider provider) {
    g_provider.store(provider);
}

bool GetLibraryPath(char* buffer, size_t size) {
    LibraryPathProvider provider = g_provider.load();
    if (provider == nullptr || buffer == nullptr || size == 0) return false;
    // Emptied first, so a lookup that fails still leaves a terminated buffer.
    buffer[0] = '\0';
    return provider(buffer, size);
}
