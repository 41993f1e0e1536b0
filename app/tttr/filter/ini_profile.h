// Reads INI text the way the Windows profile functions read a private profile file, so
// settings files load alike on Windows and Linux: section and key names compare without
// regard to case, names and values are trimmed, the first matching section and the first
// matching key in it win, a value keeps an inline ";" (the caller's scan stops before it),
// CRLF and LF line ends both work, a UTF-8 byte-order mark at the start is passed over,
// and a value is cut to fit a 4,096-character buffer.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace ts770 {

// Characters a profile value keeps at most (the buffer's size minus its terminator).
constexpr std::size_t kIniValueMaxChars = 4095;

// The value of key in section of the INI text, or nothing when the section or the key
// is missing. A key line without "=" has an empty value.
std::optional<std::string> IniFindValue(std::string_view text, std::string_view section,
                                        std::string_view key);

// Reads a whole file as bytes; false when it cannot be opened or read.
bool ReadWholeFile(const std::string& path, std::string* contents);

}  // namespace ts770
