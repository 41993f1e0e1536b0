/*
 * Holds the whole flash as one byte vector addressed by absolute byte address, plus a table of
 * bank base addresses that the bank query reports. Page reads, page writes and sector erases check
 * their address and report failure as false. The record helpers place record n of a bank at the
 * bank base plus n times the record spacing, and they seal a record by storing its CRC-32 in its
 * first four bytes.
 */
#include "flash_memory.h"

#include <algorithm>
#include <cstring>

#include "crc32.h"

namespace sim {

FlashMemory::FlashMemory() : bytes_(kSize, 0xFF) {
    // Bank 0 starts one bank size in, so that a base of 0 ("not yet asked" to the
    // library) is never the normal answer.
    for (int b = 0; b < kBankCount; ++b) bankBase_[b] = kBankSize * static_cast<uint32_t>(b + 1);
}

uint32_t FlashMemory::BankBase(int bank) const {
    // An invalid bank answers 0, which is also a value a test may set as a real base.
    return ValidBank(bank) ? bankBase_[bank] : 0;
}

void FlashMemory::SetBankBase(int bank, uint32_t base) {
    if (ValidBank(bank)) bankBase_[bank] = base;
}

bool FlashMemory::ReadPage(uint32_t address, uint8_t* out) const {
    if (address % kPageBytes != 0 || address + kPageBytes > kSize) return false;
    std::memcpy(out, bytes_.data() + address, kPageBytes);
    return true;
}

bool FlashMemory::WritePage(uint32_t address, const uint8_t* data) {
    if (address % kPageBytes != 0 || address + kPageBytes > kSize) return false;
    // Flash programming only clears bits.
    for (uint32_t i = 0; i < kPageBytes; ++i) bytes_[address + i] &= data[i];
    return true;
}

bool FlashMemory::EraseSector(uint32_t address) {
    if (address >= kSize) return false;
    // Any address inside a sector erases that whole sector. For example, 0x12345 erases 0x10000
    // through 0x1FFFF.
    const uint32_t start = address - address % kSectorBytes;
    std::fill(bytes_.begin() + start, bytes_.begin() + start + kSectorBytes, 0xFF);
    return true;
}

uint32_t FlashMemory::RecordAddress(int bank, int record) const {
    return BankBase(bank) + static_cast<uint32_t>(record) * kRecordSpacing;
}

uint8_t* FlashMemory::RecordBytes(int bank, int record) {
    return bytes_.data() + RecordAddress(bank, record);
}

const uint8_t* FlashMemory::RecordBytes(int bank, int record) const {
    return bytes_.data() + RecordAddress(bank, record);
}

void FlashMemory::SealRecord(int bank, int record, int size) {
    uint8_t* r = RecordBytes(bank, record);
    // The CRC covers bytes 4 through size-1 and is stored low byte first.
    const uint32_t crc = Crc32(r + 4, static_cast<unsigned>(size - 4));
    for (int i = 0; i < 4; ++i) r[i] = static_cast<uint8_t>(crc >> (8 * i));
}

void FlashMemory::EraseRecord(int bank, int record, int size) {
    std::memset(RecordBytes(bank, record), 0xFF, static_cast<size_t>(size));
}

void FlashMemory::EraseAll() {
    std::fill(bytes_.begin(), bytes_.end(), 0xFF);
}

}  // namespace sim
