#pragma once
// The simulated instrument's flash memory: one byte array addressed by absolute byte
// address, divided into banks with a base address each, erased to 0xFF. The content is
// built by flash_content.h; tests break records through the knobs below.

#include <cstdint>
#include <vector>

namespace sim {

class FlashMemory {
  public:
    static constexpr uint32_t kSize = 0x100000;     // 1 MiB of flash
    static constexpr uint32_t kBankSize = 0x40000;  // 256 KiB per bank
    static constexpr uint32_t kPageBytes = 512;
    static constexpr uint32_t kSectorBytes = 0x10000;  // 64 KiB erase sectors
    static constexpr uint32_t kRecordSpacing = 8192;
    static constexpr int kBankCount = 2;

    FlashMemory();

    // Base byte address the bank query answers. Tests may set any value (0 included).
    uint32_t BankBase(int bank) const;
    void SetBankBase(int bank, uint32_t base);
    bool ValidBank(int bank) const { return bank >= 0 && bank < kBankCount; }

    // Page and sector commands as the flash controller executes them. A page must lie
    // inside the flash; false means the command fails (answered with an error code).
    bool ReadPage(uint32_t address, uint8_t* out) const;
    bool WritePage(uint32_t address, const uint8_t* data);
    bool EraseSector(uint32_t address);

    // Direct access for building and breaking content: record n of a bank.
    uint32_t RecordAddress(int bank, int record) const;
    uint8_t* RecordBytes(int bank, int record);
    const uint8_t* RecordBytes(int bank, int record) const;
    // Writes the CRC-32 of bytes 4..size-1 into bytes 0-3 of the record.
    void SealRecord(int bank, int record, int size);
    // Marks the record erased (all 0xFF over `size` bytes).
    void EraseRecord(int bank, int record, int size);

    void EraseAll();

  private:
    std::vector<uint8_t> bytes_;
    uint32_t bankBase_[kBankCount];
};

}  // namespace sim
