#pragma once
// Little-endian words in the instrument's control payloads.

#include <cstdint>

namespace sim {

inline uint32_t Le32(const uint8_t* d) {
    return static_cast<uint32_t>(d[0]) | static_cast<uint32_t>(d[1]) << 8 |
           static_cast<uint32_t>(d[2]) << 16 | static_cast<uint32_t>(d[3]) << 24;
}

// The first `length` bytes (at most four) of a word; a shorter payload reads as zeros above.
inline uint32_t Le32(const uint8_t* d, uint16_t length) {
    uint32_t v = 0;
    for (uint16_t i = 0; i < 4 && i < length; ++i) v |= static_cast<uint32_t>(d[i]) << (8 * i);
    return v;
}

}  // namespace sim
