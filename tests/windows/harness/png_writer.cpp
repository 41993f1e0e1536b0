// A minimal PNG writer: 8-bit RGB, no filter, zlib "stored" blocks (no compression),
// enough for screenshots that people look at.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "gui_harness.h"

namespace {

// Standard reflected CRC-32 (polynomial 0xEDB88320), with its 256-entry table built on the first
// call and reused after. The caller passes the running value, which starts at 0xFFFFFFFF, and
// inverts the final result itself, as Chunk does.
uint32_t Crc(const unsigned char* data, size_t n, uint32_t crc = 0xFFFFFFFFu) {
    static uint32_t table[256];
    static bool ready = false;
    if (!ready) {
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t c = i;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            table[i] = c;
        }
        ready = true;
    }
    for (size_t i = 0; i < n; ++i) crc = table[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
    return crc;
}

// Writes v big-endian, as PNG requires: 0x00000102 becomes the bytes 00 00 01 02.
void Put32(std::vector<unsigned char>& out, uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<unsigned char>(v >> s));
}

void Chunk(std::vector<unsigned char>& out, const char* type,
           const std::vector<unsigned char>& data) {
    Put32(out, static_cast<uint32_t>(data.size()));
    // The CRC covers the type and the data but not the length field, so it starts here, after the
    // length is written.
    size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    Put32(out, Crc(out.data() + start, out.size() - start) ^ 0xFFFFFFFFu);
}

}  // namespace

namespace gui {

bool WritePng(const std::string& path, int width, int height,
              const std::vector<unsigned char>& rgb) {
    // Each pixel needs exactly three bytes; for example, width 2 and height 3 need 18. The product
    // is taken in size_t.
    if (width <= 0 || height <= 0 || rgb.size() != static_cast<size_t>(width) * height * 3)
        return false;
    std::vector<unsigned char> raw;  // each row: filter byte 0, then the pixels
    size_t row = static_cast<size_t>(width) * 3;
    for (int y = 0; y < height; ++y) {
        raw.push_back(0);
        raw.insert(raw.end(), rgb.begin() + static_cast<long>(y * row),
                   rgb.begin() + static_cast<long>((y + 1) * row));
    }
    // The zlib header: 0x78 means deflate with a 32K window, and 0x7801 is a multiple of 31, as
    // the header check requires.
    std::vector<unsigned char> z = {0x78, 0x01};
    uint32_t a = 1, b = 0;  // Adler-32 of the raw data
    for (unsigned char c : raw) {
        a = (a + c) % 65521;
        b = (b + a) % 65521;
    }
    // A stored block holds at most 65535 bytes. For example, 300x300 gives 300 rows of 901 bytes,
    // 270300 in all, so five blocks: four of 65535 and a last one of 8160.
    for (size_t pos = 0; pos < raw.size() || pos == 0;) {
        size_t n = raw.size() - pos < 65535 ? raw.size() - pos : 65535;
        bool last = pos + n == raw.size();
        // BFINAL is set only on the last block, with BTYPE 00 (stored). The rest of the byte pads
        // to the byte boundary that LEN needs.
        z.push_back(last ? 1 : 0);
        z.push_back(static_cast<unsigned char>(n));
        z.push_back(static_cast<unsigned char>(n >> 8));
        // NLEN, the one's complement of LEN, also little-endian.
        z.push_back(static_cast<unsigned char>(~n));
        z.push_back(static_cast<unsigned char>(~n >> 8));
        z.insert(z.end(), raw.begin() + static_cast<long>(pos),
                 raw.begin() + static_cast<long>(pos + n));
        pos += n;
        if (last) break;
    }
    // The zlib trailer follows the last block: Adler-32, big-endian, with b in the high half.
    Put32(z, (b << 16) | a);

    std::vector<unsigned char> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<unsigned char> header;
    Put32(header, static_cast<uint32_t>(width));
    Put32(header, static_cast<uint32_t>(height));
    header.insert(header.end(), {8, 2, 0, 0, 0});  // 8 bits, RGB, deflate, no filter, no interlace
    Chunk(out, "IHDR", header);
    Chunk(out, "IDAT", z);
    Chunk(out, "IEND", {});

    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    bool ok = std::fwrite(out.data(), 1, out.size(), f) == out.size();
    // The close result counts too, because buffered data may only fail to reach the file when it
    // is flushed at close.
    return std::fclose(f) == 0 && ok;
}

}  // namespace gui
