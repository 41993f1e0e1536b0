/*
 * Turns a stop-reason code into display text. Each named code has its own text. Unnamed codes
 * inside -13..3 (-3 and 3) read "Stop on error". Any other code is printed as a number, so 4 gives
 * "Code 4" and -14 gives "Code -14".
 */
#include "stop_reason.h"

#include <cstdio>

std::string StopReasonText(int code) {
    switch (code) {
        case kStopTimeOver:
            return "Time over";
        case kStopUser:
            return "User stop";
        case kStopOverflow:
            return "Overflow";
        case kStopUnsetError:
            return "Unset error";
        case kStopFifoOverrun:
            return "Fifo overrun";
        case kStopApiError:
            return "API ret error";
        case kStopFileError:
            return "File I/O error";
        case kStopOutOfMemory:
            return "Out of memory";
        case kStopPowerDown:
            return "Power down";
        case kStopSysError:
            return "SYSERROR";
        case kStopXferFail:
            return "Data xfer fail";
        case kStopSlowStorage:
            return "Slow storage";
        case kStopInvalidData:
            return "Invalid data";
        case kStopRefClockLost:
            return "Reference clock lost";
        case kStopSyncLost:
            return "Sync signal lost";
        default:
            break;
    }
    if (code >= -13 && code <= 3) return "Stop on error";
    char text[24];
    // A width of 1 means no padding, so the text is only as long as the number.
    std::snprintf(text, sizeof text, "Code %1d", code);
    return text;
}
