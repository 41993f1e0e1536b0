#pragma once
// CRC-32 of IEEE 802.3: reflected polynomial 0xEDB88320, initial value 0xFFFFFFFF,
// final inversion. Guards the instrument's flash records and the header checksum of
// the program's measurement files.

#include <cstdint>

uint32_t Crc32(const uint8_t* data, unsigned length);

// The same sum over data given in pieces: start with kCrc32Start, pass each piece in
// order, and Crc32Finish the result.
constexpr uint32_t kCrc32Start = 0xFFFFFFFFu;
uint32_t Crc32Update(uint32_t crc, const uint8_t* data, unsigned length);
constexpr uint32_t Crc32Finish(uint32_t crc) {
    return crc ^ 0xFFFFFFFFu;
}
