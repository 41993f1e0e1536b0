/*
 * Gives C streams 64-bit tell, seek and size by calling _ftelli64 and _fseeki64 on Windows and
 * ftello and fseeko elsewhere. FileSize64 first asks the descriptor with fstat. A regular file is
 * therefore measured without moving the stream. For any other stream it falls back to seeking to
 * the end and then back to where it was. It reports -1 if it cannot find the position, or cannot
 * return to it.
 */
#include "file_pos.h"

#include <sys/stat.h>
#include <sys/types.h>

#ifdef _WIN32
#include <io.h>
#endif

namespace {

bool Seek(FILE* file, int64_t offset, int origin) {
#ifdef _WIN32
    return _fseeki64(file, offset, origin) == 0;
#else
    return fseeko(file, static_cast<off_t>(offset), origin) == 0;
#endif
}

// Size through the descriptor: no seek, so the stream's read buffer survives.
int64_t DescriptorSize(FILE* file) {
#ifdef _WIN32
    int fd = _fileno(file);
    if (fd < 0) return -1;
    struct _stat64 st;
    if (_fstat64(fd, &st) != 0 || (st.st_mode & _S_IFMT) != _S_IFREG) return -1;
    return st.st_size;
#else
    int fd = fileno(file);
    if (fd < 0) return -1;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return -1;
    return static_cast<int64_t>(st.st_size);
#endif
}

}  // namespace

int64_t FileTell64(FILE* file) {
    if (file == nullptr) return -1;
#ifdef _WIN32
    return _ftelli64(file);
#else
    return static_cast<int64_t>(ftello(file));
#endif
}

bool FileSeek64(FILE* file, int64_t position) {
    // A negative position is refused before any seek, so SEEK_SET never receives one.
    return file != nullptr && position >= 0 && Seek(file, position, SEEK_SET);
}

bool FileSeekRelative64(FILE* file, int64_t offset) {
    return file != nullptr && Seek(file, offset, SEEK_CUR);
}

int64_t FileSize64(FILE* file) {
    if (file == nullptr) return -1;
    int64_t size = DescriptorSize(file);
    if (size >= 0) return size;
    // Streams without a plain file below (memory streams, pipes): measure by seeking.
    int64_t here = FileTell64(file);
    if (here < 0 || !Seek(file, 0, SEEK_END)) return -1;
    size = FileTell64(file);
    // If the old position cannot be restored, the measured size is dropped and -1 returned. A
    // caller never gets a size with the stream left at the end.
    if (!Seek(file, here, SEEK_SET)) return -1;
    return size;
}
