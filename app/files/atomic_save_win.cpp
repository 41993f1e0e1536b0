// Atomic save on Windows: commit of the file, then a write-through replacing move.
#include <io.h>
#include <windows.h>

#include <cstdio>

#include "atomic_save.h"

namespace atomic_save_detail {

bool FlushToDisk(std::FILE* file) {
    return _commit(_fileno(file)) == 0;
}

bool ReplaceTarget(const std::string& source, const std::string& target) {
    return MoveFileExA(source.c_str(), target.c_str(),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}

}  // namespace atomic_save_detail
