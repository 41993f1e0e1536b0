/*
 * Emulates the instrument's flash behind two command registers. A bank query puts the chosen
 * bank's base address into the mailbox data register. A command word reads, writes or erases a
 * page, with the page moving through that same mailbox. Tests can force result codes per page or
 * for every bank query and can read a log of queries and pages read. One mutex guards the forced
 * results, the log and each memory access, and InstallFlashController binds both registers to one
 * shared controller.
 */
#include "flash_controller.h"

#include "little_endian.h"

namespace sim {

void FlashController::FailPage(uint32_t page, uint32_t result) {
    std::lock_guard<std::mutex> lock(mutex_);
    // A result of 0 removes the forced failure; any other value is what reads of that page return.
    if (result == 0) {
        failedPages_.erase(page);
    } else {
        failedPages_[page] = result;
    }
}

void FlashController::FailBankQuery(uint32_t result) {
    std::lock_guard<std::mutex> lock(mutex_);
    bankQueryResult_ = result;
}

int FlashController::BankQueries() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return bankQueries_;
}

std::vector<uint32_t> FlashController::PagesRead() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return pagesRead_;
}

void FlashController::ClearLog() {
    std::lock_guard<std::mutex> lock(mutex_);
    bankQueries_ = 0;
    pagesRead_.clear();
}

uint32_t FlashController::BankQuery(Instrument& inst, const uint8_t* data, uint16_t length) {
    std::lock_guard<std::mutex> lock(mutex_);
    ++bankQueries_;
    // A forced result takes precedence over the bank check, and the query is still counted.
    if (bankQueryResult_ != 0) return bankQueryResult_;
    const uint32_t bank = Le32(data, length);
    if (!memory_.ValidBank(static_cast<int>(bank))) return kResultBadBank;
    inst.Poke32(kMailboxDataRegister, memory_.BankBase(static_cast<int>(bank)));
    return 0;
}

bool FlashController::InBank(int bank, uint32_t address) const {
    const uint32_t base = memory_.BankBase(bank);
    // Checking address >= base first keeps the unsigned subtraction from wrapping, and comparing
    // the offset avoids overflowing base + kBankSize.
    return address >= base && address - base < FlashMemory::kBankSize;
}

// Runs under the mutex that FlashCommand holds. The page is logged even when the read fails, and
// its number comes from the address alone, not the bank.
uint32_t FlashController::ReadPage(Instrument& inst, int bank, uint32_t address) {
    const uint32_t page = address / FlashMemory::kPageBytes;
    pagesRead_.push_back(page);
    auto failed = failedPages_.find(page);
    // A forced failure is returned before the address is checked against the bank.
    if (failed != failedPages_.end()) return failed->second;
    uint8_t buffer[FlashMemory::kPageBytes];
    if (!InBank(bank, address) || !memory_.ReadPage(address, buffer)) return kResultBadAddress;
    inst.PokeBytes(kMailboxDataRegister, buffer, FlashMemory::kPageBytes);
    return 0;
}

uint32_t FlashController::FlashCommand(Instrument& inst, const uint8_t* data, uint16_t length) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Bits 28-31 hold the command, bits 24-27 the bank and bits 0-23 the address. For example,
    // 0x91000100 reads bank 1 at address 0x100.
    const uint32_t word = Le32(data, length);
    const uint32_t command = word >> 28;
    const int bank = static_cast<int>((word >> 24) & 0xF);
    const uint32_t address = word & 0xFFFFFF;
    if (!memory_.ValidBank(bank)) return kResultBadBank;
    switch (command) {
        case 0x9:
            return ReadPage(inst, bank, address);
        case 0xA: {
            // The page to write is what the host left in the mailbox data register.
            if (!InBank(bank, address)) return kResultBadAddress;
            std::vector<uint8_t> page =
                inst.PeekBytes(kMailboxDataRegister, FlashMemory::kPageBytes);
            return memory_.WritePage(address, page.data()) ? 0 : kResultBadAddress;
        }
        case 0x7:
            if (!InBank(bank, address)) return kResultBadAddress;
            return memory_.EraseSector(address) ? 0 : kResultBadAddress;
        default:
            return kResultBadCommand;
    }
}

void InstallFlashController(Instrument& inst, std::shared_ptr<FlashController> controller) {
    // Each lambda holds its own copy of the shared_ptr, so the controller lives as long as either
    // handler does. The register argument is ignored.
    inst.OnCommand(FlashController::kBankQueryRegister,
                   [controller](Instrument& i, uint16_t, const uint8_t* d, uint16_t n) {
                       return controller->BankQuery(i, d, n);
                   });
    inst.OnCommand(FlashController::kCommandRegister,
                   [controller](Instrument& i, uint16_t, const uint8_t* d, uint16_t n) {
                       return controller->FlashCommand(i, d, n);
                   });
}

}  // namespace sim
