#pragma once
// The scrambler that the update server and the program share. The reply of the
// server is a text of hexadecimal digit pairs; each pair is one byte XORed with the
// next byte of a keystream. The keystream comes from a 32-bit Galois shift register
// (x^32 + x^22 + x^2 + x + 1, maximal length) whose starting state is the 32-bit
// FNV-1a hash of the request target (path and query of the request URL), so every
// request gets its own keystream. Eight shifts give one key byte, least significant
// bit first.
//
// This only keeps the reply from being read in passing; it is no protection. The
// transport's TLS and the address checks are what keep the program safe.

#include <cstdint>
#include <string>

namespace update {

class UpdateScrambler {
  public:
    explicit UpdateScrambler(const std::string& requestTarget);
    uint8_t NextKeyByte();

  private:
    uint32_t m_state;
};

// Bytes to the scrambled text (lower-case hex pairs).
std::string ScrambleReply(const std::string& plain, const std::string& requestTarget);

// The scrambled text back to bytes. Trailing blanks and line ends are ignored; any
// other character that is not a hex digit, or an odd number of digits, fails.
bool UnscrambleReply(const std::string& scrambled, const std::string& requestTarget,
                     std::string& plain);

}  // namespace update
