/*
 * Computes and checks the CRC-32 that tagged files keep in the upper half of Header_End's value.
 * Both directions sum file bytes 0..P-5, with the first two bytes replaced by kChecksumOrigin.
 * WriteFileChecksum flushes, reads the covered bytes into one buffer and stores the result
 * little-endian at P-4. VerifyFileChecksum instead streams the header through Crc32Update in 64
 * KiB pieces and then returns to P. Messages go to the handler installed with
 * SetFileMessageHandler, and are dropped while none is installed.
 */
#include "header_checksum.h"

#include <algorithm>
#include <new>
#include <vector>

#include "crc32.h"
#include "file_pos.h"
#include "le_codec.h"
#include "tag_types.h"

const char kChecksumMemoryText[] = "Cannot allocate enough memory for buffer.\nLoading aborted.";

namespace {

// Magic, version and Header_End's head at least.
constexpr int64_t kMinHeaderLength = 16 + static_cast<int64_t>(kTagHeaderSize);
// Far above any real header; keeps the buffer and Crc32's length in range.
constexpr int64_t kMaxHeaderLength = int64_t{1} << 30;

FileMessageHandler g_messageHandler = nullptr;

void ShowMessage(const char* text) {
    if (g_messageHandler != nullptr) g_messageHandler(text);
}

// Turns a bad_alloc into false, so the callers can report a shortage of memory as a result code.
bool AllocateBuffer(std::vector<uint8_t>* buffer, int64_t size) {
    try {
        buffer->assign(static_cast<size_t>(size), 0);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

// Sums the covered bytes of a header buffer, overwriting its first two bytes.
uint32_t ChecksumInPlace(uint8_t* header, int64_t headerLength) {
    header[0] = static_cast<uint8_t>(kChecksumOrigin);
    header[1] = static_cast<uint8_t>(kChecksumOrigin >> 8);
    // Covers headerLength-4 bytes, leaving out the checksum's own four bytes at the end of the
    // header. Writing the value therefore never changes the sum it was computed from.
    return Crc32(header, static_cast<unsigned>(headerLength - 4));
}

}  // namespace

void SetFileMessageHandler(FileMessageHandler handler) {
    g_messageHandler = handler;
}

uint32_t HeaderChecksum(const uint8_t* header, int64_t headerLength) {
    // A length of at least 6 leaves the two origin bytes inside the summed range. Working on a
    // copy keeps the caller's buffer unchanged.
    if (header == nullptr || headerLength < 6 || headerLength > kMaxHeaderLength) return 0;
    std::vector<uint8_t> copy(header, header + headerLength);
    return ChecksumInPlace(copy.data(), headerLength);
}

int WriteFileChecksum(FILE* file, int64_t headerLength) {
    if (file == nullptr || headerLength < kMinHeaderLength || headerLength > kMaxHeaderLength)
        return 0;
    // The flush puts pending writes into the file before its size is taken and its bytes read
    // back.
    if (std::fflush(file) != 0) return 0;
    int64_t size = FileSize64(file);
    if (size < headerLength || !FileSeek64(file, 0)) return 0;
    std::vector<uint8_t> buffer;
    // Only the covered bytes are read. For P = 1000, bytes 0..995 are summed and bytes 996..999
    // receive the checksum.
    if (!AllocateBuffer(&buffer, headerLength - 4)) {
        ShowMessage(kChecksumMemoryText);
        return 0;
    }
    if (std::fread(buffer.data(), 1, buffer.size(), file) != buffer.size()) return 0;
    uint8_t stored[4];
    StoreLE32(stored, ChecksumInPlace(buffer.data(), headerLength));
    if (!FileSeek64(file, headerLength - 4)) return 0;
    // The second flush makes sure the checksum is in the file when 1 is returned.
    if (std::fwrite(stored, 1, 4, file) != 4 || std::fflush(file) != 0) return 0;
    return 1;
}

int VerifyFileChecksum(FILE* file, int64_t headerEndValue) {
    int64_t headerLength = FileTell64(file);
    if (headerLength < 0) return TFF_ERR_READ;
    if (headerLength < kMinHeaderLength || headerLength > kMaxHeaderLength) return 0;
    // Summed in pieces: a header of 512 curves is over a megabyte, read on every load.
    constexpr size_t kPiece = size_t{64} << 10;
    std::vector<uint8_t> piece;
    if (!AllocateBuffer(&piece, static_cast<int64_t>(kPiece))) return TFF_ERR_MEMORY;
    if (!FileSeek64(file, 0)) return TFF_ERR_READ;
    const int64_t covered = headerLength - 4;
    uint32_t crc = kCrc32Start;
    bool complete = true;
    for (int64_t done = 0; done < covered;) {
        const size_t n = static_cast<size_t>(std::min<int64_t>(covered - done, kPiece));
        if (std::fread(piece.data(), 1, n, file) != n) {
            complete = false;
            break;
        }
        // Only the first piece holds file offsets 0 and 1, so only it gets the origin value
        // written over them.
        if (done == 0) {
            piece[0] = static_cast<uint8_t>(kChecksumOrigin);
            piece[1] = static_cast<uint8_t>(kChecksumOrigin >> 8);
        }
        crc = Crc32Update(crc, piece.data(), static_cast<unsigned>(n));
        done += static_cast<int64_t>(n);
    }
    // Every path past the read loop seeks back to P first. A short read therefore still leaves the
    // file where the data begin, and such a header simply does not match.
    if (!FileSeek64(file, headerLength)) return TFF_ERR_READ;
    if (!complete) return 0;
    // The stored CRC is the upper 32 bits of the value. Shifting it as unsigned keeps a checksum
    // with its top bit set from sign-extending.
    uint32_t stored = static_cast<uint32_t>(static_cast<uint64_t>(headerEndValue) >> 32);
    return Crc32Finish(crc) == stored ? 1 : 0;
}
