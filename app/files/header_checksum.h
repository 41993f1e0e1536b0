#pragma once
// The header checksum of tagged files: a CRC-32 of the header, stored in the upper
// four bytes of Header_End's value field. It lets the reader tell a damaged or
// foreign header from a sound one written by this program. The measurement data
// after the header are not covered.
//
// Covered bytes: file offsets 0 to P-5, where P is the header length (the position
// just after Header_End's 48-byte head), with the first two bytes replaced by the
// program's 16-bit origin value.

#include <cstdint>
#include <cstdio>

// The program's origin value, written little-endian over the first two bytes of
// the summed copy. Files summed with another value do not pass.
constexpr uint16_t kChecksumOrigin = 0x5437;

// Shown when the working buffer cannot be allocated.
extern const char kChecksumMemoryText[];

// Receives the messages of this module (the program installs one that shows a
// message box; the default ignores them).
using FileMessageHandler = void (*)(const char* text);
void SetFileMessageHandler(FileMessageHandler handler);

// Writes the checksum of the header of length P. The file must be open for reading
// and writing; the position afterwards is P. Returns 1 on success, 0 on failure:
// the buffer could not be allocated (the message is shown), P is not a plausible
// header length for the file, or a flush, seek, read or write failed.
int WriteFileChecksum(FILE* file, int64_t headerLength);

// The reader's check, called right after TffReadTag returned TFF_HEADER_END:
// P is the current position and headerEndValue the Header_End record's value.
// Returns 1 when the checksum matches, 0 when it does not (a header cut short
// does not match), TFF_ERR_MEMORY when the buffer cannot be allocated (the caller
// shows kChecksumMemoryText) or TFF_ERR_READ when the position cannot be found or
// restored. Leaves the file at P, where the measurement data begin.
int VerifyFileChecksum(FILE* file, int64_t headerEndValue);

// The checksum of a header held in memory (bytes 0..P-1 of the file); 0 for a
// length below 6.
uint32_t HeaderChecksum(const uint8_t* header, int64_t headerLength);
