// The flash page protocol: bank query, page read and write, sector erase, and the
// record read built on them. Every command is a mailbox command of the device.

#include <cstring>

#include "device_record.h"
#include "flash_records.h"
#include "registers.h"

namespace {

// Try counts and the pause go to MbWaitAck: the bank query and page commands wait with no pause,
// while an erase pauses 10 ms between its up to 200 tries.
constexpr int kBankQueryTries = 1000;
constexpr int kPageTries = 10000;
constexpr int kErasePauseMs = 10;
constexpr int kEraseTries = 200;

bool ValidBank(int bank) {
    return bank >= 0 && bank < kFlashBankCount;
}

// Byte address of a page within its bank, for example page 3 gives 1,536.
uint32_t PageAddress(int page) {
    return static_cast<uint32_t>(page) * kFlashPageBytes;
}

// The bank query: MbClear, bank number into 0x300, acknowledgement, base from 0x704.
int QueryBankBase(int devidx, int bank, int32_t* base) {
    RegisterWords& regs = g_devices[devidx].regs;
    // Each failing step has its own code: -6 mailbox clear, -7 bank write, -9 no acknowledgement,
    // -11 answer read.
    if (MbClear(devidx) != 0) return -6;
    regs.flashBankQuery = static_cast<uint32_t>(bank);
    if (RegWrite(devidx, reg::kFlashBankQuery, &regs.flashBankQuery, 4) != 0) return -7;
    if (MbWaitAck(devidx, 0, kBankQueryTries) != 0) return -9;
    regs.flashBankBase = 0;
    if (RegRead(devidx, reg::kMbData, &regs.flashBankBase, 4) != 0) {
        *base = 0;
        return -11;
    }
    *base = static_cast<int32_t>(regs.flashBankBase);
    // Cached in the state block so that later GetFlashSectorBase calls skip the query.
    g_devices[devidx].state.flashBankBase[bank] = *base;
    return 0;
}

// Flash command word into 0x700 with its acknowledgement; -8 / -9 on failure.
int SendFlashCommand(int devidx, uint32_t command, int bank, uint32_t address, int pauseMs,
                     int tries) {
    RegisterWords& regs = g_devices[devidx].regs;
    // The read of page 3 in bank 0 gives (9 << 28) | (0 << 24) | 1536 = 0x90000600.
    regs.flashCommand = FlashCommandWord(command, bank, address);
    if (RegWrite(devidx, reg::kFlashCommand, &regs.flashCommand, 4) != 0) return -8;
    if (MbWaitAck(devidx, pauseMs, tries) != 0) return -9;
    return 0;
}

}  // namespace

int GetFlashSectorBase(int devidx, int bank, int32_t* base) {
    if (!ValidDeviceIndex(devidx) || !ValidBank(bank) || base == nullptr) return -7;
    const int32_t cached = g_devices[devidx].state.flashBankBase[bank];
    // Only a positive cached base counts, so a base of 0 or below is queried again on every call.
    if (cached > 0) {
        *base = cached;
        return 0;
    }
    return QueryBankBase(devidx, bank, base);
}

int ReadFlashPage(int devidx, int bank, int page, uint8_t* buffer) {
    if (!ValidDeviceIndex(devidx) || !ValidBank(bank) || buffer == nullptr) return -8;
    if (MbClear(devidx) != 0) return -6;
    if (int rc =
            SendFlashCommand(devidx, kFlashCmdReadPage, bank, PageAddress(page), 0, kPageTries)) {
        return rc;
    }
    RegisterWords& regs = g_devices[devidx].regs;
    // The page comes back through the mailbox data register into regs.mbPage before it is copied
    // out.
    if (RegRead(devidx, reg::kMbData, regs.mbPage, kFlashPageBytes) != 0) return -11;
    std::memcpy(buffer, regs.mbPage, kFlashPageBytes);
    return 0;
}

int ReadFlashRecord(int devidx, int bank, int record, uint8_t* buffer, int size) {
    if (buffer == nullptr || size < 0 || size > kFlashMaxRecordBytes) return -1;
    int32_t base = 0;
    if (GetFlashSectorBase(devidx, bank, &base) != 0) return -1;
    // A base of 0x10000 and record 2 give 65,536 + 16,384 = 81,920, so firstPage is 160.
    const uint32_t address =
        static_cast<uint32_t>(base) + static_cast<uint32_t>(record) * kFlashRecordSpacing;
    // Zeroed first, so on a page failure the caller's buffer stays all zero, because the copy
    // below never runs.
    std::memset(buffer, 0, static_cast<size_t>(size));
    // Rounded up: 220 bytes need 1 page, 8,192 need 16, 16,384 need 32.
    const int pages = (size + kFlashPageBytes - 1) / kFlashPageBytes;
    const int firstPage = static_cast<int>(address / kFlashPageBytes);
    // Whole 512-byte pages land here, so a 220-byte record still reads a full page; 32 pages fill
    // it exactly.
    static thread_local uint8_t work[kFlashMaxRecordBytes];
    for (int i = 0; i < pages; ++i) {
        const int page = firstPage + i;
        // A failure at page 160 returns -170, which never collides with -1.
        if (ReadFlashPage(devidx, bank, page, work + i * kFlashPageBytes) != 0) return -page - 10;
    }
    std::memcpy(buffer, work, static_cast<size_t>(size));
    return 0;
}

int WriteFlashPage(int devidx, int bank, int page, const uint8_t* data) {
    if (!ValidDeviceIndex(devidx) || !ValidBank(bank) || data == nullptr) return -7;
    if (MbClear(devidx) != 0) return -6;
    RegisterWords& regs = g_devices[devidx].regs;
    // The data is staged in the mailbox before the write command is sent.
    std::memcpy(regs.mbPage, data, kFlashPageBytes);
    if (RegWrite(devidx, reg::kMbData, regs.mbPage, kFlashPageBytes) != 0) return -7;
    return SendFlashCommand(devidx, kFlashCmdWritePage, bank, PageAddress(page), 0, kPageTries);
}

int EraseFlashSector(int devidx, int bank, uint32_t address) {
    if (!ValidDeviceIndex(devidx) || !ValidBank(bank)) return -3;
    if (MbClear(devidx) != 0) return -2;
    switch (
        SendFlashCommand(devidx, kFlashCmdEraseSector, bank, address, kErasePauseMs, kEraseTries)) {
        case 0:
            return 0;
        // A failed command write maps to -3, the same code as bad arguments, and a missing
        // acknowledgement maps to -4.
        case -8:
            return -3;
        default:
            return -4;
    }
}
