// The portable part of the atomic save: temporary name, writing, clean-up.
#include "atomic_save.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>

namespace {

// A name beside the target that no other save of this process uses at the same time.
std::string TemporaryNameFor(const std::string& path, int attempt) {
    static std::atomic<unsigned> counter{0};
    auto ticks = static_cast<unsigned long long>(
        std::chrono::steady_clock::now().time_since_epoch().count());
    char suffix[64];
    std::snprintf(suffix, sizeof suffix, ".~sav%llx%x%d.tmp", ticks & 0xFFFFFFull,
                  counter.fetch_add(1), attempt);
    return path + suffix;
}

}  // namespace

std::FILE* CreateTemporaryFileFor(const std::string& path, std::string& tempPath) {
    for (int attempt = 0; attempt < 16; ++attempt) {
        tempPath = TemporaryNameFor(path, attempt);
        std::FILE* probe = std::fopen(tempPath.c_str(), "rb");
        if (probe != nullptr) {
            std::fclose(probe);
            continue;
        }
        return std::fopen(tempPath.c_str(), "wb+");
    }
    return nullptr;
}

namespace {

AtomicSaveResult Failed(const std::string& what, const std::string& tempPath) {
    if (!tempPath.empty()) std::remove(tempPath.c_str());
    return AtomicSaveResult{false, !tempPath.empty(), what};
}

}  // namespace

AtomicSaveResult AtomicSave(const std::string& path, const SaveWriter& write) {
    std::string tempPath;
    std::FILE* file = CreateTemporaryFileFor(path, tempPath);
    if (file == nullptr) {
        return Failed(
            "Cannot create a file in the target folder: " + std::string(std::strerror(errno)), "");
    }
    bool written = write && write(file);
    bool flushed = written && std::fflush(file) == 0 && !std::ferror(file) &&
                   atomic_save_detail::FlushToDisk(file);
    bool closed = std::fclose(file) == 0;
    if (!written) return Failed("Writing the file failed.", tempPath);
    if (!flushed || !closed) return Failed("Writing the file to the disk failed.", tempPath);
    if (!atomic_save_detail::ReplaceTarget(tempPath, path)) {
        return Failed("The file could not be replaced.", tempPath);
    }
    return AtomicSaveResult{true, true, ""};
}
