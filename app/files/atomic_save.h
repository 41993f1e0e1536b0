#pragma once
// Saving a file so that a failure never destroys the previous one: the content is
// written to a temporary file in the target's folder, flushed to the disk, and only
// then renamed over the target. On any failure the temporary file is removed and
// the target keeps its old bytes.

#include <cstdio>
#include <functional>
#include <string>

// Writes a stream opened for reading and writing ("wb+"), positioned at its start;
// returns false when anything it wrote failed.
using SaveWriter = std::function<bool(std::FILE* file)>;

struct AtomicSaveResult {
    bool ok = false;
    bool created = false;  // the temporary file could be made (false: the folder refused it)
    std::string error;     // what failed, in English, for the user's message; "" when ok
};

// Saves path through write. The writer's stream belongs to the helper (the writer
// must not close it).
AtomicSaveResult AtomicSave(const std::string& path, const SaveWriter& write);

// Creates a new temporary file beside path (same folder, a name no other file has),
// opened for reading and writing ("wb+"); null when the folder refuses it. tempPath
// receives its name. Files that are written for a long time (a recording) use it and
// put the file in place with atomic_save_detail::ReplaceTarget at their end.
std::FILE* CreateTemporaryFileFor(const std::string& path, std::string& tempPath);

// Creates a new file under the name nameFor makes of a unique text, opened for reading
// and writing ("wb+"); a name some file already has is passed over for the next text.
// Null when the folder refuses it. made receives the name.
std::FILE* CreateNewFileNamed(const std::function<std::string(const std::string& unique)>& nameFor,
                              std::string& made);

// Platform steps of the save (atomic_save_posix.cpp / atomic_save_win.cpp).
namespace atomic_save_detail {
// Flushes the stream's bytes down to the disk; false on failure.
bool FlushToDisk(std::FILE* file);
// Replaces target with source in one step, durable when it returns true. On Windows a
// move that another program's open handle refuses is tried again for up to two seconds.
bool ReplaceTarget(const std::string& source, const std::string& target);
}  // namespace atomic_save_detail
