/*
 * Writes the factory records into a FlashMemory. Each record is zeroed, gets its kind word at
 * bytes 4-7 and its fields at fixed offsets, and is then sealed by SealRecord. Records whose
 * content is not read get seeded pseudo-random filler. WriteFlashContent erases first, so any
 * record it does not write stays erased.
 */
#include "flash_content.h"

#include <algorithm>
#include <cstring>

#include "product_ids.h"

namespace sim {

namespace {

// Lowest byte first.
void PutLe32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

// Copies a text into a fixed field, zero-padded and cut to the field.
void PutText(uint8_t* p, const std::string& text, size_t field) {
    // A text longer than the field is cut with no closing zero; a shorter one is zero-padded.
    std::memset(p, 0, field);
    std::memcpy(p, text.data(), std::min(text.size(), field));
}

// Starts a record: zeros over its size, then the kind word.
uint8_t* BeginRecord(FlashMemory& flash, int bank, int record, int size, uint32_t kindWord) {
    uint8_t* r = flash.RecordBytes(bank, record);
    // Bytes 0-3 and every field not set afterwards stay zero.
    std::memset(r, 0, static_cast<size_t>(size));
    PutLe32(r + 4, kindWord);
    return r;
}

// Deterministic filler for the records whose content the library does not read.
void Fill(uint8_t* p, size_t n, uint32_t seed) {
    uint32_t x = seed;
    for (size_t i = 0; i < n; ++i) {
        // A linear congruential step whose top byte gives each output byte, so the same seed
        // always gives the same bytes.
        x = x * 1664525u + 1013904223u;
        p[i] = static_cast<uint8_t>(x >> 24);
    }
}

void WriteSmallRecords(FlashMemory& flash, int bank, const FlashContent& c) {
    using L = FlashLayout;
    // The versions sit at bytes 136, 137 and 139; byte 138 stays zero.
    uint8_t* k0 = BeginRecord(flash, bank, L::kKind0Record, L::kKind0Size, L::kKind0Word);
    k0[136] = c.gatewareMinor;
    k0[137] = c.gatewareMajor;
    k0[139] = c.hardwareVersion;
    flash.SealRecord(bank, L::kKind0Record, L::kKind0Size);

    uint8_t* k3 = BeginRecord(flash, bank, L::kKind3Record, L::kKind3Size, L::kKind3Word);
    PutText(k3 + 72, c.moduleVersionText, 13);
    flash.SealRecord(bank, L::kKind3Record, L::kKind3Size);
}

}  // namespace

// The remaining fields keep FlashContent's defaults: hwInfoWord 1, gateware 2.4, hardware version
// 1.
FlashContent DefaultFlashContent(const std::string& serial) {
    FlashContent c;
    c.serial = serial;
    c.modelText = product::kModelText;
    c.partNumber = product::kPartNumber;
    c.moduleVersionText = "TSM-0770-0102";
    return c;
}

void WriteFlashContent(FlashMemory& flash, const FlashContent& c) {
    using L = FlashLayout;
    // The erase keeps records from an earlier content from surviving the rewrite.
    flash.EraseAll();
    // Only the two small records go into bank 1; everything below is written to bank 0 alone.
    WriteSmallRecords(flash, 0, c);
    WriteSmallRecords(flash, 1, c);

    uint8_t* hw = BeginRecord(flash, 0, L::kHwInfoRecord, L::kHwInfoSize, L::kHwInfoWord);
    PutText(hw + 8, product::kManufacturer, 32);
    PutText(hw + 72, c.modelText, 12);
    PutText(hw + 96, c.serial, 8);
    // With a six-digit part number, the seventh byte is the zero that PutText's padding supplies.
    PutText(hw + 104, c.partNumber, 7);  // six digits and the zero
    PutLe32(hw + 212, c.hwInfoWord);
    flash.SealRecord(0, L::kHwInfoRecord, L::kHwInfoSize);

    uint8_t* cal =
        BeginRecord(flash, 0, L::kCalibrationRecord, L::kCalibrationSize, L::kCalibrationWord);
    Fill(cal + 8, L::kCalibrationSize - 8, 0xC0FFEE);
    flash.SealRecord(0, L::kCalibrationRecord, L::kCalibrationSize);

    // For major 2 and minor 4 this gives 0x0204, stored low byte first: fw[8] is 0x04 and fw[9] is
    // 0x02.
    const uint16_t version = static_cast<uint16_t>(c.gatewareMajor << 8 | c.gatewareMinor);
    // The records are 16, 18 and 20, and each has its own filler seed.
    for (int k = 0; k < 3; ++k) {
        uint8_t* fw =
            BeginRecord(flash, 0, L::ModuleFwRecord(k), L::kModuleFwSize, L::kModuleFwWord);
        fw[8] = static_cast<uint8_t>(version & 0xFF);
        fw[9] = static_cast<uint8_t>(version >> 8);
        Fill(fw + 16, L::kModuleFwSize - 16, 0xF1000u + static_cast<uint32_t>(k));
        flash.SealRecord(0, L::ModuleFwRecord(k), L::kModuleFwSize);
    }
}

}  // namespace sim
