#pragma once
// The simulated instrument's start-up side: the gateware version word (0x48), the
// 8 bytes of register 0x78, the ready bit of the status register, and the
// initialisation command (0x200: mode code, reference source, host time), answered with
// the module information in 0x704 or with 0x53 when an external reference clock is asked
// for but missing. Every value is a knob.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "instrument.h"

namespace sim {

// One initialisation command as the instrument received it.
struct InitCommand {
    uint8_t modeCode = 0;   // 5 histogramming, 2 T2, 3 T3
    uint8_t refSource = 0;  // 0 internal, 1..3 external 10/100/500 MHz
    int64_t hostTime = 0;   // seconds since 1970
};

// The module information answer: four little-endian words.
struct ModuleInfo {
    uint32_t baseResolutionPs = 5;
    uint32_t channels = 2;
    uint32_t word2 = 0x00000770;
    uint32_t interfaceVersion = 0x00060001;
};

class ModuleController {
  public:
    static constexpr uint16_t kStatusRegister = reg::kStatus;
    static constexpr uint16_t kGatewareRegister = reg::kGateware;
    static constexpr uint16_t kReg78 = reg::kReg78;
    static constexpr uint16_t kInitRegister = reg::kInitCommand;
    static constexpr uint32_t kResultRefClockMissing = 0x53;
    static constexpr uint32_t kResultBadMode = 0x31;
    static constexpr int kNeverReady = -1;

    // Knobs. Gateware and register 0x78 take effect at once (Install pokes them).
    void SetModuleInfo(const ModuleInfo& info);
    ModuleInfo GetModuleInfo() const;
    // Marks the external reference clock missing: an initialisation command asking for
    // an external reference is answered with 0x53.
    void SetExternalReferenceMissing(bool missing);
    // The ready bit shows on the n-th status read from now on (0: at once; kNeverReady).
    void SetReadyAfterPolls(Instrument& inst, int polls);

    // Observation.
    std::vector<InitCommand> InitCommands() const;
    int StatusPolls() const;

    // Called with every accepted initialisation command (another feature of the
    // instrument, such as the measurement state machine, learns the mode here).
    void AddInitListener(std::function<void(const InitCommand&)> listener);

    // Handlers (installed by InstallModuleController).
    uint32_t Initialise(Instrument& inst, const uint8_t* data, uint16_t length);
    void StatusRead(Instrument& inst);

  private:
    mutable std::mutex mutex_;
    ModuleInfo info_;
    bool referenceMissing_ = false;
    int readyPollsLeft_ = 0;
    int statusPolls_ = 0;
    std::vector<InitCommand> commands_;
    std::vector<std::function<void(const InitCommand&)>> listeners_;
};

// Gateware word for a version: bits 12-19 major, bits 4-11 minor.
constexpr uint32_t GatewareWord(int major, int minor) {
    return (static_cast<uint32_t>(major & 0xFF) << 12) | (static_cast<uint32_t>(minor & 0xFF) << 4);
}

// Registers the initialisation command, pokes the gateware word, register 0x78 and the
// ready bit. The status register gets a read handler only while readiness is delayed,
// so that other features may own that register's other bits.
void InstallModuleController(Instrument& inst, std::shared_ptr<ModuleController> controller,
                             uint32_t gatewareWord, uint64_t reg78);

}  // namespace sim
