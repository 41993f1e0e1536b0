#pragma once
// CRC-32 of IEEE 802.3: reflected polynomial 0xEDB88320, initial value 0xFFFFFFFF,
// final inversion. Guards the instrument's flash records and the header checksum of
// the program's measurement files.

#include <cstdint>

uint32_t Crc32(const uint8_t* data, unsigned length);
