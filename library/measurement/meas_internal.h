#pragma once
// Helpers shared by the measurement, setting and read-out functions of the library.

// The FIFO reset: 3 into register 0x08, then request 0xE4. 0 or
// TS770_ERROR_USB_VCMD_FAIL.
int ResetFifo(int devidx);

// Works out the rate warnings from the kept rates and settings and ORs them into the
// device's warnings accumulator; never clears a bit.
void ComputeWarnings(int devidx);
