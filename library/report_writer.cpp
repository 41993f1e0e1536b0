/*
 * Appends printf-formatted text to a fixed buffer; vsnprintf truncates each piece and keeps the
 * text zero-terminated.
 */
#include "report_writer.h"

#include <cstdio>

ReportWriter::ReportWriter(char* buffer, size_t capacity) : buffer_(buffer), capacity_(capacity) {
    if (capacity_ > 0) buffer_[0] = '\0';
}

void ReportWriter::Add(const char* format, ...) {
    if (length_ + 1 >= capacity_) return;
    va_list args;
    va_start(args, format);
    int n = std::vsnprintf(buffer_ + length_, capacity_ - length_, format, args);
    va_end(args);
    if (n < 0) return;
    size_t room = capacity_ - length_ - 1;
    // n is the untruncated length, so it is clamped: capacity 10, length 5 and n 8 leave room 4,
    // length becomes 9, and every later Add returns early.
    length_ += static_cast<size_t>(n) < room ? static_cast<size_t>(n) : room;
}
