// Layouts of the flash record kinds and the check every record passes.

#include "flash_records.h"

#include "crc32.h"
#include "ts770lib.h"

namespace {

// Columns: kind, first record number, kind word (kind × 65,536 + 1), size, then the read-failed,
// empty and CRC error codes.
constexpr FlashRecordSpec kSpecs[] = {
    {FlashRecordKind::Kind0, 0, 0x00000001u, kKind0Size, TS770_ERROR_EEPROM_F07,
     TS770_ERROR_EEPROM_F08, TS770_ERROR_EEPROM_F09},
    {FlashRecordKind::HwInfo, 1, 0x00020001u, kHwInfoSize, TS770_ERROR_EEPROM_F01,
     TS770_ERROR_EEPROM_F02, TS770_ERROR_EEPROM_F03},
    {FlashRecordKind::Kind3, 2, 0x00030001u, kKind3Size, TS770_ERROR_EEPROM_F04,
     TS770_ERROR_EEPROM_F05, TS770_ERROR_EEPROM_F06},
    {FlashRecordKind::Calibration, 3, 0x00040001u, kCalibrationSize, TS770_ERROR_EEPROM_F13,
     TS770_ERROR_EEPROM_F14, TS770_ERROR_EEPROM_F15},
    {FlashRecordKind::ModuleFw, 16, 0x00050001u, kModuleFwSize, TS770_ERROR_EEPROM_F10,
     TS770_ERROR_EEPROM_F11, TS770_ERROR_EEPROM_F12},
};

}  // namespace

const FlashRecordSpec& FlashSpec(FlashRecordKind kind) {
    for (const FlashRecordSpec& spec : kSpecs) {
        if (spec.kind == kind) return spec;
    }
    // Every enum value has a row, so the loop always returns before this line.
    return kSpecs[0];  // unreachable: every kind has a row
}

int CheckFlashRecordBytes(const uint8_t* bytes, const FlashRecordSpec& spec) {
    // An erased kind word is reported as empty before any kind comparison. A wrong kind is a
    // version mismatch. The CRC covers bytes 4 to size-1, 216 bytes for HwInfo, and is compared
    // against the word at offset 0.
    const uint32_t kind = FlashLe32(bytes + kFlashKindOffset);
    if (kind == kFlashKindErased) return spec.errEmpty;
    if (kind != spec.kindWord) return TS770_ERROR_DEVICE_VERSION_MISMATCH;
    const uint32_t crc =
        Crc32(bytes + kFlashKindOffset, static_cast<unsigned>(spec.size - kFlashKindOffset));
    if (crc != FlashLe32(bytes + kFlashCrcOffset)) return spec.errCrc;
    return 0;
}
