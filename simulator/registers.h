#pragma once
// The simulated instrument's reading of its register map: every register address, vendor
// request and command register the model answers, in one place. Deliberately written
// apart from the library's own constants, so that a test through the model compares two
// independent readings of the protocol.

#include <cstdint>

namespace sim {
namespace reg {

// Vendor requests.
constexpr uint8_t kRegisterRequest = 0xE3;   // register read (in) and write (out)
constexpr uint8_t kFifoResetRequest = 0xE4;  // resets the event FIFO once armed

// Plain registers.
constexpr uint16_t kStatus = 0x00;          // bit 0 ready, 1 active, 4 error pending, 5-16 drops
constexpr uint16_t kFifoResetArm = 0x08;    // 3 arms the FIFO reset
constexpr uint16_t kError = 0x0C;           // latched errors, cleared by the read
constexpr uint16_t kElapsed = 0x28;         // counting time, units of 0.1 ms
constexpr uint16_t kSyncPeriod = 0x34;      // 8 bytes: sync period in base-resolution units
constexpr uint16_t kFifoLevel = 0x3C;       // fill level in units of 8 KiB
constexpr uint16_t kOflCompression = 0x44;  // byte 0: overflow hold time in ms
constexpr uint16_t kGateware = 0x48;
constexpr uint16_t kCtcStatus = 0x6C;  // 1 while the counting time runs
constexpr uint16_t kReg78 = 0x78;
constexpr uint16_t kRates = 0x80;  // sync, input 1, input 2: counts per 100 ms
constexpr uint16_t kFilterInRates = 0x84;
constexpr uint16_t kFilterOutRates = 0x88;
constexpr uint16_t kMailboxStatus = 0x104;  // bit 31: the command is acknowledged
constexpr uint16_t kMailboxData = 0x704;    // a command's answer

// Mailbox command registers.
constexpr uint16_t kInitCommand = 0x200;
constexpr uint16_t kMeasCommand = 0x204;
constexpr uint16_t kSyncDivider = 0x214;
constexpr uint16_t kBinning = 0x218;
constexpr uint16_t kInputLevel = 0x228;
constexpr uint16_t kInputEdge = 0x22C;
constexpr uint16_t kChannelOffset = 0x230;
constexpr uint16_t kHistoOffset = 0x234;
constexpr uint16_t kMarkers = 0x244;
constexpr uint16_t kChannelEnable = 0x25C;
constexpr uint16_t kTriggerOutput = 0x268;
constexpr uint16_t kDeadTime = 0x280;
constexpr uint16_t kHysteresis = 0x290;
constexpr uint16_t kEventFilter = 0x294;
constexpr uint16_t kFilterTestMode = 0x29C;
constexpr uint16_t kFlashBankQuery = 0x300;
constexpr uint16_t kZeroCross = 0x304;
constexpr uint16_t kTriggerMode = 0x308;
constexpr uint16_t kFlashCommand = 0x700;

// Every register the library writes as a mailbox command.
constexpr uint16_t kCommandRegisters[] = {
    kInitCommand,    kMeasCommand,   kSyncDivider, kBinning,      kInputLevel,
    kInputEdge,      kChannelOffset, kHistoOffset, kMarkers,      kChannelEnable,
    kTriggerOutput,  kDeadTime,      kHysteresis,  kEventFilter,  kFilterTestMode,
    kFlashBankQuery, kZeroCross,     kTriggerMode, kFlashCommand,
};

// The input-setting commands (input_settings.h).
constexpr uint16_t kSettingRegisters[] = {
    kSyncDivider,   kBinning,       kInputLevel, kInputEdge,  kChannelOffset, kHistoOffset,
    kChannelEnable, kTriggerOutput, kDeadTime,   kHysteresis, kZeroCross,     kTriggerMode};

}  // namespace reg
}  // namespace sim
