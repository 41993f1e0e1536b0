/*
 * Maps an engine error code to the file's stop reason and the dialog's text through one table,
 * searched linearly. A code not in the table falls back to kOther, whose stop reason is
 * kStopUnsetError and whose text is generated from the number.
 */
#include "tttr_engine_error.h"

#include <cstdio>

#include "stop_reason.h"

const char kTTTRFileMayBeCorrupt[] = "\nThe TTTR file may be corrupt.";

namespace {

// Codes 4 and 5 are the only rows that add the corrupt-file line.
const TTTREngineErrorInfo kRows[] = {
    {0, kStopTimeOver, nullptr, false},  // no error: the stop reason stays
    {1, kStopApiError, "Error setting/starting TTTR mode.", false},
    {2, kStopApiError, "Error getting flags in TTTR mode. Stopped.", false},
    {3, kStopXferFail, "USB data transfer error. Stopped.", false},
    {4, kStopFileError, "File seek error. Stopped.", true},
    {5, kStopFileError, "File write error. Stopped.", true},
    {6, kStopFifoOverrun, "FiFo overrun. Stopped.", false},
    {7, kStopSlowStorage, "Storage queue overrun. Stopped.", false},
    // The dialog shows the library's text of TS770_ERROR_STATUS_FAIL instead.
    {8, kStopSysError, nullptr, false},
    {9, kStopInvalidData, nullptr, false},
    {10, kStopPowerDown, nullptr, false},
    {11, kStopSyncLost, "The sync signal was lost. Stopped.", false},
    {12, kStopRefClockLost, "The external reference clock was lost. Stopped.", false},
    {13, kStopApiError, "Error allocating TTTR queue memory.", false},
};

// Returned for any code that matches no row, whatever its value.
const TTTREngineErrorInfo kOther = {-1, kStopUnsetError, nullptr, false};

}  // namespace

const TTTREngineErrorInfo& TTTREngineErrorRow(int code) {
    for (const TTTREngineErrorInfo& row : kRows) {
        if (row.code == code) return row;
    }
    return kOther;
}

int TTTRStopReasonFor(int code) {
    return TTTREngineErrorRow(code).stopReason;
}

std::string TTTREngineErrorText(int code, bool withSecondLine) {
    const TTTREngineErrorInfo& row = TTTREngineErrorRow(code);
    std::string text;
    if (row.text != nullptr) {
        text = row.text;
    } else {
        char buffer[64];
        // A null text is replaced with the number. Code 9 gives "Error 9 in TTTR mode.", and an
        // unlisted code such as 42 gives "Error 42 in TTTR mode."; 64 bytes hold any int.
        std::snprintf(buffer, sizeof buffer, "Error %1d in TTTR mode.", code);
        text = buffer;
    }
    // For example, code 5 with the second line gives "File write error. Stopped.\nThe TTTR file
    // may be corrupt."; without it, only the first line.
    if (withSecondLine && row.fileMayBeCorrupt) text += kTTTRFileMayBeCorrupt;
    return text;
}
