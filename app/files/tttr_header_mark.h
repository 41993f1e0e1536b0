#pragma once
// The run-start mark of a time-tagged file: while a recording runs, the lower four
// bytes of its Header_End value (which stay 0 in every finished file) hold this mark,
// and the upper four, where the header checksum goes, hold 0. The result patch at the
// run's end clears it before the checksum is written, so a finished file carries no
// trace of it. A file with the mark and no checksum is a recording that never ended;
// one without either is damaged.

#include <cstdint>
#include <cstdio>

constexpr uint32_t kRunStartMark = 0x4E555254u;  // "TRUN" in the file

// Writes mark into the Header_End value of the header of length P; the file position
// afterwards is P. False when the seek or the write failed.
bool WriteRunStartMark(std::FILE* file, int64_t headerLength, uint32_t mark);

// True for the Header_End value of a recording that never ended.
inline bool IsRunStartHeaderEnd(int64_t headerEndValue) {
    return static_cast<uint64_t>(headerEndValue) == kRunStartMark;
}
