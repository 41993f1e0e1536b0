#pragma once
// Shared pieces of the time-tagged settings: the mailbox pause and tries of their
// commands and the marker word layout.

#include <cstdint>

namespace tttr {

constexpr int kCommandPauseMs = 15;
constexpr int kCommandTries = 50;

// Marker word (register 0x244): byte 0 the hold-off in units of 100 ns, byte 1 the
// edges nibble over the enables nibble, bytes 2-3 carried over from `previous`.
inline uint32_t MarkerWord(uint32_t previous, uint16_t holdoff, uint8_t edges, uint8_t enables) {
    uint32_t word = previous & 0xFFFF0000u;
    word |= static_cast<uint32_t>(holdoff & 0xFFu);
    word |= static_cast<uint32_t>(((edges & 0xFu) << 4) | (enables & 0xFu)) << 8;
    return word;
}

}  // namespace tttr
