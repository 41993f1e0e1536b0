#pragma once
// The archive the test update server serves: "PK\3\4" and then a fixed pattern that
// repeats every 65,521 bytes (a prime, so it never lines up with the 64 KiB blocks
// of the transfer), so a client can check a download byte for byte without a copy of
// it, and the server serves it at memory speed.

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace testzip {

constexpr std::size_t kPeriod = 65521;

inline const char* Pattern() {
    static const struct Table {
        char bytes[kPeriod];
        Table() {
            for (std::size_t i = 0; i < kPeriod; ++i) {
                uint64_t x = (i + 1) * 0x9E3779B97F4A7C15ull;
                x ^= x >> 29;
                x *= 0xBF58476D1CE4E5B9ull;
                bytes[i] = static_cast<char>(x >> 56);
            }
        }
    } table;
    return table.bytes;
}

inline char ByteAt(uint64_t offset) {
    static const char kSignature[4] = {'P', 'K', 3, 4};
    return offset < 4 ? kSignature[offset] : Pattern()[offset % kPeriod];
}

inline void Fill(uint64_t offset, char* buffer, std::size_t size) {
    std::size_t done = 0;
    for (; done < size && offset + done < 4; ++done) buffer[done] = ByteAt(offset + done);
    while (done < size) {
        const std::size_t at = static_cast<std::size_t>((offset + done) % kPeriod);
        const std::size_t n = (kPeriod - at < size - done) ? kPeriod - at : size - done;
        std::memcpy(buffer + done, Pattern() + at, n);
        done += n;
    }
}

}  // namespace testzip
