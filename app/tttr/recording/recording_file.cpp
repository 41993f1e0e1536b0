#include "recording_file.h"

#include <sys/stat.h>

#include <cstdio>

#ifdef __linux__
#include <fcntl.h>
#include <unistd.h>
#endif

#include "atomic_save.h"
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

size_t FileRecordSink::Write(const uint32_t* records, size_t count) {
    if (m_file == nullptr) return 0;
    const size_t written = std::fwrite(records, sizeof(uint32_t), count, m_file);
    if (written == count) LetWrittenPagesGo();
    return written;
}

#ifdef __linux__
// Without this the system lets gigabytes of a recording collect in the page cache
// before it starts writing them, leaves the disk idle meanwhile, holds the whole
// remainder for the final flush, and takes fresh memory for every page. Here the disk
// gets every block at once; bytes the write-behind distance back are waited for (the disk's
// pace, which a recording cannot outrun for long anyway) and their pages let go, so
// the next blocks reuse them. A failure here is only a lost hint: the final flush
// to the disk reports any write the disk refused.
void FileRecordSink::LetWrittenPagesGo() {
    const int fd = fileno(m_file);
    const off_t end = lseek(fd, 0, SEEK_CUR);  // the bytes the system has (stdio holds the rest)
    if (end < 0) return;                       // not a file
    if (end > m_started) {
        sync_file_range(fd, m_started, end - m_started, SYNC_FILE_RANGE_WRITE);
        m_started = end;
    }
    const int64_t settled = end - m_writeBehindBytes;
    if (settled > m_released) {
        sync_file_range(
            fd, m_released, settled - m_released,
            SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE | SYNC_FILE_RANGE_WAIT_AFTER);
        posix_fadvise(fd, m_released, settled - m_released, POSIX_FADV_DONTNEED);
        m_released = settled;
    }
}
#else
// Other systems write behind on their own.
void FileRecordSink::LetWrittenPagesGo() {}
#endif
