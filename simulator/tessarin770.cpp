/*
 * Builds the emulated device on an Instrument. The constructor sets the USB identity, writes the
 * default flash content, and installs the flash and module controllers. The other methods each
 * change one piece afterwards. Identity setters read the instrument's current identity, change one
 * field and set it back, so earlier changes to other fields stay. Flash edits go straight to
 * record bytes in the flash memory, while RewriteFlash writes the kept content_ again, which
 * undoes such edits.
 */
#include "tessarin770.h"

#include <cstdio>

#include "product_ids.h"

namespace sim {

// Only the last seven decimal digits of the number are formatted, e.g. 12345678 gives the text for
// 2345678. snprintf cuts anything past the 16-byte buffer.
std::string FormatSerial(unsigned serialNumber) {
    char text[16];
    std::snprintf(text, sizeof text, product::kSerialFormat, serialNumber % 10000000u);
    return text;
}

Tessarin770::Tessarin770(Instrument& inst, const Tessarin770Options& options)
    : inst_(inst),
      flash_(std::make_shared<FlashController>()),
      module_(std::make_shared<ModuleController>()) {
    const std::string serial = FormatSerial(options.serialNumber);
    UsbIdentity id;
    id.vendorId = product::kVendorId;
    id.productId = product::kProductId;
    id.bcdDevice = options.bcdDevice;
    id.bulkMaxPacket = options.bulkMaxPacket;
    id.manufacturer = product::kManufacturer;
    id.product = product::kProductText;
    id.serial = serial;
    inst_.SetIdentity(id);

    // content_ is kept so RewriteFlash can write it again. Its gateware fields are overwritten
    // before the first write, so the flash records carry the options' version.
    content_ = DefaultFlashContent(serial);
    content_.gatewareMajor = options.gatewareMajor;
    content_.gatewareMinor = options.gatewareMinor;
    WriteFlashContent(flash_->Memory(), content_);
    InstallFlashController(inst_, flash_);
    InstallModuleController(
        inst_, module_, GatewareWord(options.gatewareMajor, options.gatewareMinor), options.reg78);
}

void Tessarin770::RewriteFlash() {
    WriteFlashContent(flash_->Memory(), content_);
}

void Tessarin770::SetFirmwareVersion(int major, int minor) {
    UsbIdentity id = inst_.Identity();
    // Major goes in the high byte and minor in the low byte, each cut to 8 bits, e.g. (0, 29)
    // gives 0x001D.
    id.bcdDevice = static_cast<uint16_t>(((major & 0xFF) << 8) | (minor & 0xFF));
    inst_.SetIdentity(id);
}

void Tessarin770::SetBulkMaxPacket(uint16_t size) {
    UsbIdentity id = inst_.Identity();
    id.bulkMaxPacket = size;
    inst_.SetIdentity(id);
}

void Tessarin770::SetUsbSerial(const std::string& serial) {
    UsbIdentity id = inst_.Identity();
    id.serial = serial;
    inst_.SetIdentity(id);
}

void Tessarin770::SetGatewareWord(int major, int minor) {
    inst_.Poke32(ModuleController::kGatewareRegister, GatewareWord(major, minor));
}

// Any record number not listed here gets the module firmware size.
int Tessarin770::RecordSize(int record) {
    using L = FlashLayout;
    switch (record) {
        case L::kKind0Record:
            return L::kKind0Size;
        case L::kHwInfoRecord:
            return L::kHwInfoSize;
        case L::kKind3Record:
            return L::kKind3Size;
        case L::kCalibrationRecord:
            return L::kCalibrationSize;
        default:
            return L::kModuleFwSize;
    }
}

void Tessarin770::BreakCrc(int record) {
    // The last byte of the record is covered by the CRC and read by no check.
    flash_->Memory().RecordBytes(0, record)[RecordSize(record) - 1] ^= 0x01;
}

// The kind word is stored little-endian in bytes 4 to 7 of the record. With reseal false, the
// record's seal is left as it was before the change.
void Tessarin770::SetKindWord(int record, uint32_t kindWord, bool reseal) {
    uint8_t* r = flash_->Memory().RecordBytes(0, record);
    for (int i = 0; i < 4; ++i) r[4 + i] = static_cast<uint8_t>(kindWord >> (8 * i));
    if (reseal) flash_->Memory().SealRecord(0, record, RecordSize(record));
}

void Tessarin770::EraseRecord(int record, int size) {
    flash_->Memory().EraseRecord(0, record, size);
}

}  // namespace sim
