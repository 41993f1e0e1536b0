#pragma once
// The simulated instrument's input and measurement settings: the setting registers the
// library writes as mailbox commands, decoded and kept per input (selector 0 = sync,
// 1 and 2 = input channels 0 and 1). The measurement engine and the event generators
// read them (binning, offset, divider, enables) through Snapshot().
//
//   auto settings = std::make_shared<sim::InputSettings>();
//   sim::InstallInputSettings(inst, settings);
//   ... library setters ...
//   settings->Snapshot().input[1].levelMv

#include <cstdint>
#include <memory>
#include <mutex>

#include "instrument.h"

namespace sim {

constexpr int kInputSelectors = 3;  // sync, channel 0, channel 1

struct InputState {
    int trigMode = 0;  // 0 edge, 1 CFD
    int levelMv = 0;   // edge or CFD level
    int edge = 0;      // 1 rising
    int zeroCrossMv = 0;
    int offsetCode = 0;    // units of the base resolution (32-bit field)
    int offsetCode16 = 0;  // the 16-bit copy as sent
    int deadTimeCode = 0;  // 0 = off
    bool enabled = true;
};

struct SettingsState {
    InputState input[kInputSelectors];
    int syncDivCode = 1;  // 1..4 for divider 1, 2, 4, 8
    int binning = 0;      // 0..63
    uint32_t offsetUnits = 0;
    int hysteresis = 0;
    uint32_t triggerOutputWord = 0;
    int SyncDivider() const { return 1 << (syncDivCode > 0 ? syncDivCode - 1 : 0); }
};

class InputSettings {
  public:
    // Result code answered to a command with a selector or value the instrument rejects.
    static constexpr uint32_t kResultBadSelector = 0x21;

    SettingsState Snapshot() const;
    // Handler of every setting register (installed by InstallInputSettings).
    uint32_t Command(uint16_t address, const uint8_t* data, uint16_t length);

  private:
    uint32_t Apply(SettingsState& s, uint16_t address, const uint8_t* d, uint16_t length);
    mutable std::mutex mutex_;
    SettingsState state_;
};

// Registers the command handlers of 0x214, 0x218, 0x228, 0x22C, 0x230, 0x234, 0x25C,
// 0x268, 0x280, 0x290, 0x304 and 0x308.
void InstallInputSettings(Instrument& inst, std::shared_ptr<InputSettings> settings);

}  // namespace sim
