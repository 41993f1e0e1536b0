#include "recording_file.h"

#include <sys/stat.h>

#include <cstdio>

#include "atomic_save.h"
#include "tttr_run_state.h"

bool OpenRecordingFile(TTTRRunState& run, const std::string& path) {
    std::string temporary;
    std::FILE* file = CreateTemporaryFileFor(path, temporary);
    if (file == nullptr) return false;
    run.dataFile = file;
    run.dataFileTemporaryPath = temporary;
    run.dataFilePath = path;
    return true;
}

void DiscardRecordingFile(TTTRRunState& run) {
    if (run.dataFile != nullptr) std::fclose(run.dataFile);
    run.dataFile = nullptr;
    if (!run.dataFileTemporaryPath.empty()) std::remove(run.dataFileTemporaryPath.c_str());
    run.dataFileTemporaryPath.clear();
    run.dataFilePath.clear();
}

bool CommitRecordingFile(TTTRRunState& run) {
    std::FILE* file = run.dataFile;
    run.dataFile = nullptr;
    if (file == nullptr) return false;
    bool ok = std::fflush(file) == 0 && !std::ferror(file) && atomic_save_detail::FlushToDisk(file);
    ok = std::fclose(file) == 0 && ok;
    if (!run.dataFileTemporaryPath.empty() && !run.dataFilePath.empty()) {
        ok = atomic_save_detail::ReplaceTarget(run.dataFileTemporaryPath, run.dataFilePath) && ok;
    }
    return ok;
}

bool FileExists(const std::string& path) {
    struct stat info;
    return ::stat(path.c_str(), &info) == 0;
}
