// Portable GUID source for builds without COM: the C++ random device (getrandom or
// /dev/urandom on Linux), shaped as a version-4 GUID.
#include <cstring>
#include <exception>
#include <random>

#include "file_guid.h"

bool GenerateFileGuid(FileGuid* guid) {
    if (guid == nullptr) return false;
    uint8_t bytes[16];
    try {
        std::random_device source;
        for (size_t i = 0; i < sizeof bytes; i += 4) {
            uint32_t word = source();
            std::memcpy(bytes + i, &word, 4);
        }
    } catch (const std::exception&) {
        return false;
    }
    bytes[7] = static_cast<uint8_t>((bytes[7] & 0x0F) | 0x40);  // version 4 (Data3's high nibble)
    bytes[8] = static_cast<uint8_t>((bytes[8] & 0x3F) | 0x80);  // RFC 4122 variant
    std::memcpy(&guid->Data1, bytes, 4);
    std::memcpy(&guid->Data2, bytes + 4, 2);
    std::memcpy(&guid->Data3, bytes + 6, 2);
    std::memcpy(guid->Data4, bytes + 8, 8);
    return true;
}
