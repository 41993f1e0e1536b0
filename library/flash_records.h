#pragma once
// The instrument's flash records: layouts, kind words, sizes and their checks, and the
// page protocol through the mailbox (bank query, page read, page write, sector erase).
// Everything runs under the caller's API lock.

#include <cstdint>

// Common layout of every record: CRC-32 of bytes 4..size-1, then the kind word.
constexpr int kFlashCrcOffset = 0;
constexpr int kFlashKindOffset = 4;
constexpr int kFlashPayloadOffset = 8;
constexpr uint32_t kFlashKindErased = 0xFFFFFFFFu;

constexpr int kFlashRecordSpacing = 8192;  // record n starts at bank base + n x 8,192
constexpr int kFlashPageBytes = 512;
constexpr int kFlashMaxRecordBytes = 16384;
constexpr int kFlashBankCount = 2;

// Flash command word (register 0x700): command in bits 28-31, bank in 24-27, address 0-23.
constexpr uint32_t kFlashCmdEraseSector = 0x7;
constexpr uint32_t kFlashCmdReadPage = 0x9;
constexpr uint32_t kFlashCmdWritePage = 0xA;
constexpr uint16_t kRegFlashBankQuery = 0x300;
constexpr uint16_t kRegFlashCommand = 0x700;
constexpr uint16_t kRegMailboxData = 0x704;

inline uint32_t FlashCommandWord(uint32_t command, int bank, uint32_t address) {
    return (command << 28) | ((static_cast<uint32_t>(bank) & 0xF) << 24) | (address & 0xFFFFFF);
}

// The record kinds the library reads, all in bank 0.
enum class FlashRecordKind { Kind0, HwInfo, Kind3, Calibration, ModuleFw };

struct FlashRecordSpec {
    FlashRecordKind kind;
    int recordNumber;   // first 8 KiB slot of bank 0 (ModuleFw: of k = 0)
    uint32_t kindWord;  // kind x 65,536 + 1
    int size;           // bytes
    int errReadFailed;  // TS770_ERROR_EEPROM_Fxx
    int errEmpty;
    int errCrc;
};

// The layout of one record kind.
const FlashRecordSpec& FlashSpec(FlashRecordKind kind);

// Record sizes and the offsets of the fields the library uses.
constexpr int kKind0Size = 148;
constexpr int kKind0GwMinor = 136;
constexpr int kKind0GwMajor = 137;
constexpr int kKind0HwVersion = 139;

constexpr int kHwInfoSize = 220;
constexpr int kHwInfoModel = 72;   // 12 characters
constexpr int kHwInfoSerial = 96;  // 8 bytes
constexpr int kHwInfoSerialBytes = 8;
constexpr int kHwInfoPartNumber = 104;  // six digits and a zero
constexpr int kHwInfoWord = 212;        // u32; bit 0 of byte 212: two input channels

constexpr int kKind3Size = 148;
constexpr int kKind3VersionText = 72;  // 13 characters

constexpr int kCalibrationSize = 8192;
constexpr int kModuleFwSize = 16384;
constexpr int kModuleFwVersion = 8;  // u16: major x 256 + minor
constexpr int kModuleFwCount = 3;

inline int ModuleFwRecordNumber(int k) {
    return 16 + 2 * k;
}

// Little-endian helpers for record bytes.
inline uint32_t FlashLe32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
inline uint16_t FlashLe16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

// Checks a record already read into `bytes` (spec.size bytes): empty, kind, CRC, in this
// order. Returns 0, spec.errEmpty, TS770_ERROR_DEVICE_VERSION_MISMATCH or spec.errCrc.
int CheckFlashRecordBytes(const uint8_t* bytes, const FlashRecordSpec& spec);

// --- the page protocol (flash_pages.cpp) ---

// The base byte address of a bank, from the record's cache or by a bank query.
// 0, or -6 (mailbox clear), -7 (bank write), -9 (no acknowledgement), -11 (answer read).
int GetFlashSectorBase(int devidx, int bank, int32_t* base);

// Reads `size` bytes (up to 16,384) of record `record` of `bank` into `buffer`.
// 0, -1 when the bank base cannot be had, or -(page number) - 10 when a page fails.
int ReadFlashRecord(int devidx, int bank, int record, uint8_t* buffer, int size);

// One 512-byte page: 0, -6, -8 (command write), -9, -11 (answer read).
int ReadFlashPage(int devidx, int bank, int page, uint8_t* buffer);
// Writes one page: 0, -6, -7 (data write), -8, -9. The library never calls it.
int WriteFlashPage(int devidx, int bank, int page, const uint8_t* data);
// Erases the sector holding `address`: 0, -2, -3, -4. The library never calls it.
int EraseFlashSector(int devidx, int bank, uint32_t address);

// --- the record checks (flash_checks.cpp); 0 or the record's error code ---

int CheckHwInfoRecord(int devidx);
int CheckFlashRecordKind3(int devidx, int bank);
int CheckFlashRecordKind0(int devidx, int slot);
int CheckModuleFwRecord(int devidx, int k, int major, int minor);
int CheckCalibRecord(int devidx);
