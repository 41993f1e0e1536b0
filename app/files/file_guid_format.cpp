/*
 * Turns a GUID into its braced 38-character text, reading the final eight bytes as little-endian
 * numbers on any host.
 */
#include <cstdio>

#include "file_guid.h"

void FormatFileGuid(const FileGuid& guid, char out[39]) {
    const uint8_t* d = guid.Data4;
    // Bytes 0x34 then 0x12 give 0x1234.
    unsigned first = static_cast<unsigned>(d[0] | (d[1] << 8));
    unsigned second = static_cast<unsigned>(d[2] | (d[3] << 8));
    unsigned long last =
        static_cast<unsigned long>(d[4]) | (static_cast<unsigned long>(d[5]) << 8) |
        (static_cast<unsigned long>(d[6]) << 16) | (static_cast<unsigned long>(d[7]) << 24);
    std::snprintf(out, 39, "{%8.8lX-%4.4X-%4.4X-%4.4X-%4.4X%8.8lX}",
                  static_cast<unsigned long>(guid.Data1), static_cast<unsigned>(guid.Data2),
                  static_cast<unsigned>(guid.Data3), first, second, last);
}
