#pragma once
// The archive the test update server serves: "PK\3\4" and then bytes of a fixed
// generator, so a client can check a download byte for byte without a copy of it.

#include <cstddef>
#include <cstdint>

namespace testzip {

inline char ByteAt(uint64_t offset) {
    static const char kSignature[4] = {'P', 'K', 3, 4};
    if (offset < 4) return kSignature[offset];
    uint64_t x = offset * 0x9E3779B97F4A7C15ull;
    x ^= x >> 29;
    x *= 0xBF58476D1CE4E5B9ull;
    return static_cast<char>(x >> 56);
}

inline void Fill(uint64_t offset, char* buffer, std::size_t size) {
    for (std::size_t i = 0; i < size; ++i) buffer[i] = ByteAt(offset + i);
}

}  // namespace testzip
