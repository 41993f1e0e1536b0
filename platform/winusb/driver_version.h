#pragma once
// The installed driver's version as the transport hands it to the library: the system
// gives four 16-bit parts (a.b.c.d, most significant first); the transport's word has
// one byte per part, major in the top byte. A part above 255 is held at 255, so that a
// major version of 257 can never pass for 1.

#include <cstdint>

namespace winbackend {

inline uint32_t TransportDriverVersion(uint64_t systemVersion) {
    uint32_t word = 0;
    for (int shift = 48; shift >= 0; shift -= 16) {
        const uint64_t part = (systemVersion >> shift) & 0xFFFFu;
        word = (word << 8) | static_cast<uint32_t>(part > 0xFF ? 0xFF : part);
    }
    return word;
}

}  // namespace winbackend
