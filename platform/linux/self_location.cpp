// Self-location of the Linux library. dladdr names the file that holds one of our own
// functions and realpath resolves it, so paths with blanks or any other character work
// (a text scan of /proc/self/maps breaks on them).

#include "self_location.h"

#include <dlfcn.h>
#include <limits.h>
#include <stdlib.h>

#include <cstring>
#include <memory>

namespace {

struct FreeDeleter {
    void operator()(char* p) const { free(p); }
};

int Report(const char* path, char* buffer, int size, int* lastSlash) {
    size_t length = std::strlen(path);
    if (length > static_cast<size_t>(INT_MAX)) return -1;
    if (buffer != nullptr && length <= static_cast<size_t>(size > 0 ? size : 0)) {
        std::memcpy(buffer, path, length);
        if (lastSlash != nullptr) {
            const char* slash = std::strrchr(path, '/');
            *lastSlash = slash != nullptr ? static_cast<int>(slash - path) : -1;
        }
    }
    return static_cast<int>(length);
}

int ReportResolved(const char* path, char* buffer, int size, int* lastSlash) {
    if (path == nullptr || path[0] == '\0') return -1;
    std::unique_ptr<char, FreeDeleter> resolved(realpath(path, nullptr));
    if (!resolved) return -1;
    return Report(resolved.get(), buffer, size, lastSlash);
}

}  // namespace

extern "C" int GetLibraryPath(char* buffer, int size, int* lastSlash) {
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&GetLibraryPath), &info) == 0) return -1;
    // Built into a program rather than a library, the code's file is the program.
    if (info.dli_fname == nullptr || info.dli_fname[0] == '\0') {
        return GetExecutablePath(buffer, size, lastSlash);
    }
    return ReportResolved(info.dli_fname, buffer, size, lastSlash);
}

extern "C" int GetExecutablePath(char* buffer, int size, int* lastSlash) {
    return ReportResolved("/proc/self/exe", buffer, size, lastSlash);
}
