// Atomic save on POSIX systems: fsync of the file, rename, fsync of the folder.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

#include "atomic_save.h"

namespace atomic_save_detail {

bool FlushToDisk(std::FILE* file) {
    return fsync(fileno(file)) == 0;
}

bool ReplaceTarget(const std::string& source, const std::string& target) {
    if (std::rename(source.c_str(), target.c_str()) != 0) return false;
    // The new name itself is durable only once its folder is.
    std::string::size_type slash = target.find_last_of('/');
    std::string folder = slash == std::string::npos ? "." : target.substr(0, slash + 1);
    int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY);
    if (fd < 0) return true;  // the rename itself has happened
    fsync(fd);
    close(fd);
    return true;
}

}  // namespace atomic_save_detail
