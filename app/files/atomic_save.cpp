// The portable part of the atomic save: temporary name, writing, clean-up.
#include "atomic_save.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>

namespace {

// A text that no other file name of this process uses at the same time, and that
// another process hits only by chance (the clock's low bits).
std::string UniqueNameText(int attempt) {
    // Static and atomic, so concurrent callers in this process each get their own value even when
    // the clock reads the same.
    static std::atomic<unsigned> counter{0};
    auto ticks = static_cast<unsigned long long>(
        std::chrono::steady_clock::now().time_since_epoch().count());
    char text[48];
    // Only the low 24 bits of the ticks are kept. For example, ticks 0x12345678 with counter 5 and
    // attempt 0 give "34567850".
    std::snprintf(text, sizeof text, "%llx%x%d", ticks & 0xFFFFFFull, counter.fetch_add(1),
                  attempt);
    return text;
}

}  // namespace

std::FILE* CreateNewFileNamed(const std::function<std::string(const std::string&)>& nameFor,
                              std::string& made) {
    for (int attempt = 0; attempt < 16; ++attempt) {
        made = nameFor(UniqueNameText(attempt));
        // An existing file makes the attempt move on to the next name; after 16 taken names the
        // result is null.
        std::FILE* probe = std::fopen(made.c_str(), "rb");
        if (probe != nullptr) {
            std::fclose(probe);
            continue;
        }
        // A failed open here, such as the folder refusing writing, returns null at once without
        // trying further names.
        return std::fopen(made.c_str(), "wb+");
    }
    return nullptr;
}

std::FILE* CreateTemporaryFileFor(const std::string& path, std::string& tempPath) {
    return CreateNewFileNamed(
        [&path](const std::string& unique) { return path + ".~sav" + unique + ".tmp"; }, tempPath);
}

namespace {

AtomicSaveResult Failed(const std::string& what, const std::string& tempPath) {
    // Removes the temporary file when one was made; created reports whether a name was set.
    if (!tempPath.empty()) std::remove(tempPath.c_str());
    return AtomicSaveResult{false, !tempPath.empty(), what};
}

}  // namespace

AtomicSaveResult AtomicSave(const std::string& path, const SaveWriter& write) {
    std::string tempPath;
    std::FILE* file = CreateTemporaryFileFor(path, tempPath);
    if (file == nullptr) {
        // The empty name means there is nothing to remove and created is false. errno still holds
        // the failed fopen's cause.
        return Failed(
            "Cannot create a file in the target folder: " + std::string(std::strerror(errno)), "");
    }
    // An empty writer counts as a failed write.
    bool written = write && write(file);
    bool flushed = written && std::fflush(file) == 0 && !std::ferror(file) &&
                   atomic_save_detail::FlushToDisk(file);
    // The stream is closed on every path before the outcome is checked, so the temporary file can
    // then be removed or renamed.
    bool closed = std::fclose(file) == 0;
    if (!written) return Failed("Writing the file failed.", tempPath);
    if (!flushed || !closed) return Failed("Writing the file to the disk failed.", tempPath);
    // The target is touched only after writing, flushing and closing have all succeeded.
    if (!atomic_save_detail::ReplaceTarget(tempPath, path)) {
        return Failed("The file could not be replaced.", tempPath);
    }
    return AtomicSaveResult{true, true, ""};
}
