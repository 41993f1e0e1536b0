#pragma once
// The simulated instrument's flash controller: the bank query (mailbox command 0x300,
// base address answered in 0x704) and the flash command word (0x700: read page into
// 0x704, write page from 0x704, erase sector). Knobs let tests break single pages and
// bank queries; the flash content itself is reachable through Memory().

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "flash_memory.h"
#include "instrument.h"

namespace sim {

class FlashController {
  public:
    static constexpr uint16_t kBankQueryRegister = reg::kFlashBankQuery;
    static constexpr uint16_t kCommandRegister = reg::kFlashCommand;
    // Result codes the controller answers with.
    static constexpr uint32_t kResultBadBank = 0x21;
    static constexpr uint32_t kResultBadAddress = 0x22;
    static constexpr uint32_t kResultBadCommand = 0x23;
    static constexpr uint32_t kResultPageError = 0x24;

    FlashMemory& Memory() { return memory_; }

    // The page with this absolute page number (address / 512) answers `result` to read
    // commands from now on; 0 heals it.
    void FailPage(uint32_t page, uint32_t result = kResultPageError);
    // Bank queries answer `result` (0 heals).
    void FailBankQuery(uint32_t result);

    // Observation.
    int BankQueries() const;
    std::vector<uint32_t> PagesRead() const;  // page numbers, in order
    void ClearLog();

    // Command handlers (installed by Install).
    uint32_t BankQuery(Instrument& inst, const uint8_t* data, uint16_t length);
    uint32_t FlashCommand(Instrument& inst, const uint8_t* data, uint16_t length);

  private:
    uint32_t ReadPage(Instrument& inst, int bank, uint32_t address);
    bool InBank(int bank, uint32_t address) const;

    mutable std::mutex mutex_;
    FlashMemory memory_;
    std::map<uint32_t, uint32_t> failedPages_;
    uint32_t bankQueryResult_ = 0;
    int bankQueries_ = 0;
    std::vector<uint32_t> pagesRead_;
};

// Registers the controller's commands with the instrument; the handlers keep it alive.
void InstallFlashController(Instrument& inst, std::shared_ptr<FlashController> controller);

}  // namespace sim
