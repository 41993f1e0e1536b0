#pragma once
// Texts of a device as the transport hands them out: wide driver strings turned into
// single-byte text, white space trimmed at both ends, copies bounded by the caller's
// buffer and always terminated.

#include <cstddef>
#include <string>

namespace winbackend {

// Characters outside 7-bit ASCII become '?'; the text ends at the first zero.
std::string NarrowText(const std::u16string& wide);

// The text of `bytes` at most (less when it ends earlier), without white space at either end.
std::string TrimmedText(const char* text, size_t bytes);

// Copies `text` into a buffer of `capacity` bytes: cut to fit, terminated, the rest zeroed.
void CopyText(const std::string& text, char* buffer, size_t capacity);

}  // namespace winbackend
