#include "recording_file.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>

#include "atomic_save.h"
#include "file_write_behind.h"
#include "incomplete_recording.h"
#include "record_sink.h"
#include "tttr_run_state.h"

bool OpenRecordingFile(TTTRRunState& run, const std::string& path) {
    std::string temporary;
    std::FILE* file = CreateNewFileNamed(
        [&path](const std::string& unique) { return IncompleteRecordingName(path, unique); },
        temporary);
    if (file == nullptr) return false;
    run.dataFile = file;
    run.dataFileTemporaryPath = temporary;
    run.dataFilePath = path;
    run.dataFileLeftAt.clear();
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
        const bool placed =
            atomic_save_detail::ReplaceTarget(run.dataFileTemporaryPath, run.dataFilePath);
        if (!placed) run.dataFileLeftAt = run.dataFileTemporaryPath;
        ok = placed && ok;
    }
    return ok;
}

bool FileExists(const std::string& path) {
    struct stat info;
    return ::stat(path.c_str(), &info) == 0;
}

size_t FileRecordSink::Write(const uint32_t* records, size_t count) {
    if (m_file == nullptr) return 0;
    const size_t written = std::fwrite(records, sizeof(uint32_t), count, m_file);
    if (written == count) LetWrittenPagesGo();
    return written;
}

// Without this the system lets gigabytes of a recording collect in the page cache
// before it starts writing them, leaves the disk idle meanwhile, holds the whole
// remainder for the final flush, and takes fresh memory for every page. Here the disk
// gets every block at once; bytes the write-behind distance back are waited for (the
// disk's pace, which a recording cannot outrun for long anyway) and their pages let
// go, so the next blocks reuse them (file_write_behind.h).
void FileRecordSink::LetWrittenPagesGo() {
    const int64_t end = SystemFileEnd(m_file);  // the stream holds the rest
    if (end < 0) return;
    if (end > m_started) {
        StartWritingFile(m_file, m_started, end - m_started);
        m_started = end;
    }
    const int64_t settled = end - m_writeBehindBytes;
    if (settled > m_released) {
        SettleWrittenFile(m_file, m_released, settled - m_released);
        m_released = settled;
    }
    const int64_t early = end - kEarlyReleaseBytes;
    if (early > m_offered && early > m_released) {
        const int64_t from = std::max(m_offered, m_released);
        LetWrittenFileGo(m_file, from, early - from);
        m_offered = early;
    }
}
