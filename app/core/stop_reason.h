#pragma once
// Texts of the stop reasons stored with every curve and in time-tagged files.

#include <string>

enum StopReasonCode {
    kStopTimeOver = 0,
    kStopUser = 1,
    kStopOverflow = 2,
    kStopUnsetError = -1,
    kStopFifoOverrun = -2,
    kStopApiError = -4,
    kStopFileError = -5,
    kStopOutOfMemory = -6,
    kStopPowerDown = -7,
    kStopSysError = -8,
    kStopXferFail = -9,
    kStopSlowStorage = -10,
    kStopInvalidData = -11,
    kStopRefClockLost = -12,
    kStopSyncLost = -13,
};

// The text shown for a stop reason: the named codes, "Stop on error" for the other
// codes from -13 to 3, and "Code %1d" outside that range.
std::string StopReasonText(int code);
