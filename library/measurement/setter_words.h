#pragma once
// The register words of the input and measurement setters (little-endian), and the
// conversion of picosecond arguments to codes of the base resolution.

#include <cstdint>

#include "device_record.h"

namespace setter {

// Byte 0 the channel selector (0 sync, i + 1 input i), byte 1 zero, bytes 2-3 a 16-bit
// field (level, zero cross) or bit 16 a flag (mode, edge).
inline uint32_t SelectorWord(int selector, uint32_t upper16) {
    return static_cast<uint32_t>(selector & 0xFF) | (upper16 & 0xFFFFu) << 16;
}

// 0x230: selector, 0, code as 16 bits, code as signed 32 bits.
inline void ChannelOffsetWord(uint8_t* w, int selector, int32_t code) {
    const uint32_t c = static_cast<uint32_t>(code);
    w[0] = static_cast<uint8_t>(selector);
    w[1] = 0;
    w[2] = static_cast<uint8_t>(c);
    w[3] = static_cast<uint8_t>(c >> 8);
    for (int i = 0; i < 4; ++i) w[4 + i] = static_cast<uint8_t>(c >> (8 * i));
}

// 0x280: code as 16 bits, selector, 0, code as 32 bits.
inline void DeadTimeWord(uint8_t* w, int selector, int32_t code) {
    const uint32_t c = static_cast<uint32_t>(code);
    w[0] = static_cast<uint8_t>(c);
    w[1] = static_cast<uint8_t>(c >> 8);
    w[2] = static_cast<uint8_t>(selector);
    w[3] = 0;
    for (int i = 0; i < 4; ++i) w[4 + i] = static_cast<uint8_t>(c >> (8 * i));
}

// 0x268: bits 0-23 the period, bit 24 on, bits 25-31 carried over.
inline uint32_t TriggerOutputWord(uint32_t previous, int period) {
    return (previous & 0xFE000000u) | (static_cast<uint32_t>(period) & 0x00FFFFFFu) |
           (period > 0 ? 0x01000000u : 0u);
}

// Sync divider 1, 2, 4, 8 to code 1..4; 0 for any other value.
inline uint32_t SyncDivCode(int div) {
    switch (div) {
        case 1:
            return 1;
        case 2:
            return 2;
        case 4:
            return 3;
        case 8:
            return 4;
        default:
            return 0;
    }
}

// The integer base resolution in ps (the femtoseconds kept by initialisation / 1000).
inline int64_t BaseResolutionPsInt(const StateBlock& s) {
    return static_cast<int64_t>(s.baseResolutionFs) / 1000;
}

}  // namespace setter
