#pragma once
// The ident hash: a 32-bit hash of a tag ident built on the engine's linear
// congruential generator (multiplier 134775813, increment 1). Lookups compare
// hashes before texts; the dictionary's plain rows carry theirs precomputed (the
// function is constexpr, so the compiler computes them). Never 0: a zero hash
// ends a list of read tags.

#include <cstddef>
#include <cstdint>

constexpr uint32_t kIdentHashSeed = 0x2F6B1D35u;

constexpr uint32_t IdentHashStep(uint32_t state, unsigned char c) {
    return (state ^ c) * 134775813u + 1u;
}

// Hash of at most maxLength characters of ident, up to its first NUL.
constexpr uint32_t TffIdentHashN(const char* ident, size_t maxLength) {
    uint32_t state = kIdentHashSeed;
    for (size_t i = 0; i < maxLength && ident[i] != '\0'; ++i) {
        state = IdentHashStep(state, static_cast<unsigned char>(ident[i]));
    }
    state ^= state >> 15;  // the low bits of an LCG state are weak; fold the high ones in
    return state != 0 ? state : 1u;
}

// Hash of a NUL-terminated ident (idents have at most 31 characters; longer texts
// are hashed over their first 31, as the 32-byte ident field would hold them).
constexpr uint32_t TffIdentHash(const char* ident) {
    return TffIdentHashN(ident, 31);
}
