/*
 * Decodes setting-register commands into a copy of the settings and commits the copy only when the
 * command is accepted. Snapshot returns a copy under the same mutex. Registers with their own
 * layout are decoded first. The rest share one layout: the input selector in byte 0, a zero byte
 * 1, and values from byte 2 on. Installation binds a single shared handler to every setting
 * register.
 */
#include "input_settings.h"

#include "little_endian.h"

namespace sim {

namespace {

int16_t Le16s(const uint8_t* d) {
    // Reads a signed 16-bit little-endian value, so bytes FE FF give -2.
    return static_cast<int16_t>(static_cast<uint16_t>(d[0] | d[1] << 8));
}

using reg::kSettingRegisters;

}  // namespace

SettingsState InputSettings::Snapshot() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return state_;
}

uint32_t InputSettings::Command(uint16_t address, const uint8_t* data, uint16_t length) {
    std::lock_guard<std::mutex> lock(mutex_);
    SettingsState next = state_;
    uint32_t rc = Apply(next, address, data, length);
    // Apply works on a copy, so a rejected command leaves state_ exactly as it was.
    if (rc == 0) state_ = next;  // a rejected command changes nothing
    return rc;
}

uint32_t InputSettings::Apply(SettingsState& s, uint16_t address, const uint8_t* d,
                              uint16_t length) {
    // Every register needs at least a full 32-bit word. Shorter payloads are rejected before
    // anything is read.
    if (length < 4) return kResultBadSelector;
    const uint32_t word = Le32(d);
    // Words that start with the channel selector in byte 0 and a zero byte 1.
    auto selected = [&](int selector) -> InputState* {
        if (selector < 0 || selector >= kInputSelectors) return nullptr;
        return &s.input[selector];
    };
    switch (address) {
        case reg::kSyncDivider:
            // Only codes 1 through 4 are accepted; for example, 0 or 5 leaves the divider
            // unchanged.
            if (word < 1 || word > 4) return kResultBadSelector;
            s.syncDivCode = static_cast<int>(word);
            return 0;
        case reg::kBinning:
            // Only the low 6 bits are kept, so binning always stays within 0..63.
            s.binning = static_cast<int>(word & 0x3F);
            return 0;
        case reg::kHistoOffset:
            s.offsetUnits = word;
            return 0;
        case reg::kHysteresis:
            s.hysteresis = static_cast<int>(word & 1);
            return 0;
        case reg::kTriggerOutput:
            s.triggerOutputWord = word;
            return 0;
        case reg::kChannelEnable: {  // selector in byte 0, enable in bit 8 (byte 1 is not zero
                                     // then)
            InputState* in = selected(d[0]);
            // For example, bytes 02 01 enable the input with selector 2. A byte 1 of 02 or above
            // is rejected.
            if (in == nullptr || (d[1] & 0xFE) != 0) return kResultBadSelector;
            in->enabled = d[1] & 1;
            return 0;
        }
        case reg::kDeadTime: {  // code16, selector, 0, code32
            // The dead-time layout puts the selector in byte 2 and the 32-bit code in bytes 4 to
            // 7, so it needs 8 bytes.
            if (length < 8) return kResultBadSelector;
            InputState* in = selected(d[2]);
            if (in == nullptr) return kResultBadSelector;
            in->deadTimeCode = static_cast<int>(Le32(d + 4));
            return 0;
        }
        default:
            break;
    }
    InputState* in = selected(d[0]);
    // From here on, byte 0 must be a valid selector and byte 1 must be zero.
    if (in == nullptr || d[1] != 0) return kResultBadSelector;
    switch (address) {
        case reg::kTriggerMode:
            in->trigMode = (word >> 16) & 1;
            return 0;
        case reg::kInputLevel:
            // The level is signed, so -50 mV arrives as bytes CE FF in bytes 2 and 3.
            in->levelMv = Le16s(d + 2);
            return 0;
        case reg::kInputEdge:
            in->edge = (word >> 16) & 1;
            return 0;
        case reg::kZeroCross:
            in->zeroCrossMv = Le16s(d + 2);
            return 0;
        case reg::kChannelOffset:
            // The offset carries the 16-bit copy in bytes 2 and 3 and the 32-bit value in bytes 4
            // to 7, so it needs 8 bytes.
            if (length < 8) return kResultBadSelector;
            in->offsetCode16 = Le16s(d + 2);
            in->offsetCode = static_cast<int32_t>(Le32(d + 4));
            return 0;
        case reg::kChannelEnable:
            in->enabled = (word >> 8) & 1;
            return 0;
        default:
            return kResultBadSelector;
    }
}

void InstallInputSettings(Instrument& inst, std::shared_ptr<InputSettings> settings) {
    for (uint16_t address : kSettingRegisters) {
        // Each handler captures the shared pointer, keeping the settings alive as long as the
        // instrument holds the handler. The register address reaches Command as a.
        inst.OnCommand(address,
                       [settings](Instrument&, uint16_t a, const uint8_t* data, uint16_t length) {
                           return settings->Command(a, data, length);
                       });
    }
}

}  // namespace sim
