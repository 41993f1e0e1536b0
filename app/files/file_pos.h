#pragma once
// 64-bit file positions on C streams. Measurement files reach many GiB, beyond what
// a 32-bit long (Windows) can address, so every position goes through these.

#include <cstdint>
#include <cstdio>

// Current position, or -1 on failure.
int64_t FileTell64(FILE* file);
// Seeks to an absolute position; false on failure (or a negative position).
bool FileSeek64(FILE* file, int64_t position);
// Seeks relative to the current position; false on failure.
bool FileSeekRelative64(FILE* file, int64_t offset);
// Size of the file in bytes, or -1 when it cannot be found. Leaves the position
// unchanged. Pending writes of the stream are counted only after a flush or a seek
// (which any switch from writing to reading needs anyway).
int64_t FileSize64(FILE* file);
