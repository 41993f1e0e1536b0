#pragma once
// Reading the instrument's status and error registers into FLAG_ bits, and the
// one-time capture of the first hardware error for the debug report.

#include <cstdint>

// Error register bits that count as hardware (SYS) errors: 0, 2, 4-11, 13-21, 23; bit
// 12 only in the time-tagged modes.
constexpr uint32_t kHwErrorBits = 0x00BFEFF5u;
constexpr uint32_t kHwErrorBitTimeTagged = 0x00001000u;
constexpr uint32_t kStatusActiveBit = 1u << 1;
constexpr uint32_t kStatusErrorPendingBit = 1u << 4;
constexpr uint32_t kStatusDroppedBits = 0x3E0u | 0x7C00u | 0x18000u;

// Reads 0x0C, adds FLAG_FIFOFULL / FLAG_SYNC_LOST / FLAG_REF_LOST, or FLAG_SYSERROR
// for a hardware error bit when none of those three is set, to *flags. With
// FLAG_SYSERROR in *flags it records "TS770_ERROR_STATUS_FAIL" under `caller` and makes
// the SYS-ERROR capture if none was made since initialisation. 0, or
// TS770_ERROR_USB_VCMD_FAIL (recorded as "ReadErrorRegs") when the read fails.
int ReadErrorRegs(int devidx, const char* caller, uint32_t* flags);

// The histogramming thread's status read: 0x00, the error register when bit 4 is set,
// dropped counts into the thread flag word and WARNING_COUNTS_DROPPED into the
// warnings. 0 or TS770_ERROR_USB_VCMD_FAIL (recorded as "ReadStatusRegs").
int ReadStatusRegs(int devidx);

// Reads the status register until its active bit equals `wanted` (at most 1,000 reads,
// no pause). 0, TS770_ERROR_USB_VCMD_FAIL, TS770_ERROR_STATUS_FAIL (hardware error) or
// TS770_ERROR_MACTIVE_TIMEOUT.
int PollMeasActive(int devidx, int wanted);
