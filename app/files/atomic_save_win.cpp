// Atomic save on Windows: commit of the file, then a write-through replacing move.
#include <io.h>
#include <windows.h>

#include <cstdio>

#include "atomic_save.h"

namespace {

// A move refused for a moment: another program (a virus scanner, an indexer, a backup
// or the file's own reader) has the file or the target open without letting it be
// deleted, or is deleting the target. Such a handle goes within moments; a refusal
// that stays ends the tries.
bool RefusedForAMoment(DWORD error) {
    return error == ERROR_SHARING_VIOLATION || error == ERROR_ACCESS_DENIED ||
           error == ERROR_LOCK_VIOLATION;
}

constexpr int kMoveTries = 20;
constexpr DWORD kMovePauseMs = 100;  // two seconds in all

}  // namespace

namespace atomic_save_detail {

bool FlushToDisk(std::FILE* file) {
    return _commit(_fileno(file)) == 0;
}

bool ReplaceTarget(const std::string& source, const std::string& target) {
    for (int attempt = 1;; ++attempt) {
        if (MoveFileExA(source.c_str(), target.c_str(),
                        MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0) {
            return true;
        }
        if (attempt == kMoveTries || !RefusedForAMoment(GetLastError())) return false;
        Sleep(kMovePauseMs);
    }
}

}  // namespace atomic_save_detail
