#pragma once
// Pieces shared by the histogram file writer and the time-tagged header: the
// display settings, the instrument's texts, count arrays and in-place patches.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

class CHistogram;
class FileTagWriter;

// Stop bits, axes, 16 display curves and the trace map.
void WriteDisplayTags(FileTagWriter& w, const CHistogram& m);
// The text of a fixed field that may lack its NUL.
template <size_t N>
std::string FieldText(const char (&field)[N]) {
    return std::string(field, strnlen(field, N));
}
// A serial number as the files store it ("%d").
std::string SerialText(int serial);
// Writes n counts as little-endian 32-bit words; false on a short write.
bool WriteCountsLE(std::FILE* file, const uint32_t* counts, size_t n);
