// The checks of the flash records that TS770_Initialize relies on: each record is read
// from the instrument and must be present, of its kind and intact (CRC-32), in that order.

#include "device_record.h"
#include "flash_records.h"

namespace {

// Reads record `recordNumber` of `bank` into `into` (spec.size bytes) and checks it.
int ReadAndCheck(int devidx, const FlashRecordSpec& spec, int bank, int recordNumber,
                 uint8_t* into) {
    if (ReadFlashRecord(devidx, bank, recordNumber, into, spec.size) != 0) {
        return spec.errReadFailed;
    }
    return CheckFlashRecordBytes(into, spec);
}

// Scratch for the records that are only checked, never kept.
uint8_t* ScratchBuffer() {
    static thread_local uint8_t buffer[kFlashMaxRecordBytes];
    return buffer;
}

}  // namespace

int CheckHwInfoRecord(int devidx) {
    const FlashRecordSpec& spec = FlashSpec(FlashRecordKind::HwInfo);
    DeviceRecord& rec = g_devices[devidx];
    const int rc = ReadAndCheck(devidx, spec, 0, spec.recordNumber, rec.hwInfo);
    // The serial text lives in this copy; whatever the record holds, it stays a
    // terminated text within its 8 bytes.
    rec.hwInfo[kHwInfoSerial + kHwInfoSerialBytes - 1] = 0;
    return rc;
}

int CheckFlashRecordKind3(int devidx, int bank) {
    const FlashRecordSpec& spec = FlashSpec(FlashRecordKind::Kind3);
    if (bank < 0 || bank >= kFlashBankCount) return spec.errReadFailed;
    return ReadAndCheck(devidx, spec, bank, spec.recordNumber, g_devices[devidx].kind3[bank]);
}

int CheckFlashRecordKind0(int devidx, int slot) {
    const FlashRecordSpec& spec = FlashSpec(FlashRecordKind::Kind0);
    if (slot < 0 || slot > 1) return spec.errReadFailed;
    return ReadAndCheck(devidx, spec, 0, spec.recordNumber, g_devices[devidx].kind0[slot]);
}

int CheckModuleFwRecord(int devidx, int k, int major, int minor) {
    const FlashRecordSpec& spec = FlashSpec(FlashRecordKind::ModuleFw);
    uint8_t* buffer = ScratchBuffer();
    if (int rc = ReadAndCheck(devidx, spec, 0, ModuleFwRecordNumber(k), buffer)) return rc;
    const uint16_t expected = static_cast<uint16_t>(major * 256 + minor);
    if (FlashLe16(buffer + kModuleFwVersion) != expected) return TS770_ERROR_NOT_CALIBRATED;
    return 0;
}

int CheckCalibRecord(int devidx) {
    const FlashRecordSpec& spec = FlashSpec(FlashRecordKind::Calibration);
    return ReadAndCheck(devidx, spec, 0, spec.recordNumber, ScratchBuffer());
}
