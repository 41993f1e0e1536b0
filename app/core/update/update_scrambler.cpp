/*
 * Implements the reply scrambler. A 32-bit Galois shift register, seeded from a 32-bit FNV-1a hash
 * of the request target, gives key bytes. ScrambleReply XORs them into the plain bytes and writes
 * lower-case hex pairs, and UnscrambleReply reads those pairs back the same way. Both sides must
 * build a fresh UpdateScrambler from the same target and draw one key byte per data byte in order,
 * so a skipped or extra byte garbles every byte after it.
 */
#include "update_scrambler.h"

namespace update {
namespace {

constexpr uint32_t kFeedback = 0x80200003u;  // taps 32, 22, 2, 1
constexpr uint32_t kZeroSeed = 0x5EED1770u;  // the register must never be all zero

uint32_t Fnv1a(const std::string& text) {
    uint32_t hash = 2166136261u;
    for (char c : text) {
        hash ^= static_cast<uint8_t>(c);
        hash *= 16777619u;
    }
    return hash;
}

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

UpdateScrambler::UpdateScrambler(const std::string& requestTarget) : m_state(Fnv1a(requestTarget)) {
    // A Galois register that holds zero only ever yields zero, so a zero hash is replaced by a
    // fixed nonzero seed.
    if (m_state == 0) m_state = kZeroSeed;
}

uint8_t UpdateScrambler::NextKeyByte() {
    uint8_t key = 0;
    for (int bit = 0; bit < 8; ++bit) {
        const uint32_t out = m_state & 1u;
        m_state >>= 1;
        // The shifted-out bit becomes the next key bit, lowest bit first, and only a 1 feeds the
        // taps back into the register.
        if (out != 0) m_state ^= kFeedback;
        key = static_cast<uint8_t>(key | (out << bit));
    }
    return key;
}

std::string ScrambleReply(const std::string& plain, const std::string& requestTarget) {
    static const char kHex[] = "0123456789abcdef";
    UpdateScrambler scrambler(requestTarget);
    std::string out;
    out.reserve(plain.size() * 2);
    for (char c : plain) {
        const uint8_t b = static_cast<uint8_t>(c) ^ scrambler.NextKeyByte();
        out += kHex[b >> 4];
        out += kHex[b & 0x0F];
    }
    return out;
}

bool UnscrambleReply(const std::string& scrambled, const std::string& requestTarget,
                     std::string& plain) {
    plain.clear();
    std::size_t end = scrambled.size();
    while (end > 0 && (scrambled[end - 1] == ' ' || scrambled[end - 1] == '\r' ||
                       scrambled[end - 1] == '\n' || scrambled[end - 1] == '\t')) {
        --end;
    }
    // Counted after the trailing blanks are trimmed, so "ab\r\n" passes as one byte while "abc"
    // fails.
    if (end % 2 != 0) return false;
    UpdateScrambler scrambler(requestTarget);
    plain.reserve(end / 2);
    for (std::size_t i = 0; i < end; i += 2) {
        const int high = HexValue(scrambled[i]);
        const int low = HexValue(scrambled[i + 1]);
        if (high < 0 || low < 0) {
            // A bad digit empties plain, so a failed call never leaves a partial result behind.
            plain.clear();
            return false;
        }
        plain += static_cast<char>(static_cast<uint8_t>(high << 4 | low) ^ scrambler.NextKeyByte());
    }
    return true;
}

}  // namespace update
