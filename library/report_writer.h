#pragma once
// Appends printf-formatted text to a fixed buffer, never past its end; the text stays
// zero-terminated. Used to assemble the library's multi-line reports.

#include <cstdarg>
#include <cstddef>

class ReportWriter {
  public:
    ReportWriter(char* buffer, size_t capacity);

#if defined(__GNUC__)
    __attribute__((format(printf, 2, 3)))
#endif
    void
    Add(const char* format, ...);

    const char* Text() const {
        return buffer_;
    }
    size_t Length() const {
        return length_;
    }

  private:
    char* buffer_;
    size_t capacity_;
    size_t length_ = 0;
};
