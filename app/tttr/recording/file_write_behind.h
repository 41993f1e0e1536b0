#pragma once
// The system's part of the data file's write-behind (record_sink.h): what the system
// has of the file, and the two steps on a stretch of it. On Linux the calls of
// written_pages.h; on Windows the same calls through the Wine host module when the
// program runs under Wine (the Windows calls have no way to let cached pages go), and
// nothing elsewhere: Windows writes behind on its own.

#include <cstdint>
#include <cstdio>

// The bytes of the file that the system holds (the stream may hold a few more); -1:
// nothing to write behind (not a file, or no way to do it on this system).
int64_t SystemFileEnd(std::FILE* file);
// Starts writing the stretch to the disk without waiting for it.
void StartWritingFile(std::FILE* file, int64_t from, int64_t length);
// Waits until the stretch is on the disk and lets its pages go from the page cache.
void SettleWrittenFile(std::FILE* file, int64_t from, int64_t length);
// Lets go the stretch's pages that are on the disk already, without waiting.
void LetWrittenFileGo(std::FILE* file, int64_t from, int64_t length);
