/*
 * Flushes file ranges to disk and drops them from the page cache: start writing without waiting,
 * wait until written and then evict, or only evict.
 */
#include "written_pages.h"

#include <fcntl.h>

bool StartWritingPages(int fd, int64_t from, int64_t length) {
    return sync_file_range(fd, from, length, SYNC_FILE_RANGE_WRITE) == 0;
}

bool SettleWrittenPages(int fd, int64_t from, int64_t length) {
    const bool written = sync_file_range(fd, from, length,
                                         SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE |
                                             SYNC_FILE_RANGE_WAIT_AFTER) == 0;
    // Pages are let go even when the wait failed; true needs both steps to succeed.
    return LetWrittenPagesGo(fd, from, length) && written;
}

bool LetWrittenPagesGo(int fd, int64_t from, int64_t length) {
    return posix_fadvise(fd, from, length, POSIX_FADV_DONTNEED) == 0;
}
