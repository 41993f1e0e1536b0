/*
 * Turns driver text into bounded single-byte strings and copies them into fixed caller buffers.
 */
#include "winusb/device_text.h"

#include <cctype>
#include <cstring>

namespace winbackend {

std::string NarrowText(const std::u16string& wide) {
    std::string out;
    out.reserve(wide.size());
    for (char16_t c : wide) {
        if (c == 0) break;
        out.push_back(c < 0x80 ? static_cast<char>(c) : '?');
    }
    return out;
}

std::string TrimmedText(const char* text, size_t bytes) {
    if (text == nullptr) return std::string();
    size_t end = 0;
    while (end < bytes && text[end] != '\0') ++end;
    size_t begin = 0;
    while (begin < end && std::isspace(static_cast<unsigned char>(text[begin]))) ++begin;
    while (end > begin && std::isspace(static_cast<unsigned char>(text[end - 1]))) --end;
    return std::string(text + begin, end - begin);
}

void CopyText(const std::string& text, char* buffer, size_t capacity) {
    if (buffer == nullptr || capacity == 0) return;
    // One byte is kept for the terminator: a 10-character text in 8 bytes keeps 7 characters and
    // one zero.
    const size_t n = text.size() < capacity - 1 ? text.size() : capacity - 1;
    std::memcpy(buffer, text.data(), n);
    std::memset(buffer + n, 0, capacity - n);
}

}  // namespace winbackend
