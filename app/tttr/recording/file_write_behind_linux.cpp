// The write-behind's system part on Linux: the calls of written_pages.h on the
// stream's descriptor. A failure is only a lost hint: the final flush to the disk
// reports any write the disk refused.
#include <unistd.h>

#include "file_write_behind.h"
#include "written_pages.h"

int64_t SystemFileEnd(std::FILE* file) {
    return lseek(fileno(file), 0, SEEK_CUR);  // -1: not a file
}

void StartWritingFile(std::FILE* file, int64_t from, int64_t length) {
    StartWritingPages(fileno(file), from, length);
}

void SettleWrittenFile(std::FILE* file, int64_t from, int64_t length) {
    SettleWrittenPages(fileno(file), from, length);
}

void LetWrittenFileGo(std::FILE* file, int64_t from, int64_t length) {
    LetWrittenPagesGo(fileno(file), from, length);
}
