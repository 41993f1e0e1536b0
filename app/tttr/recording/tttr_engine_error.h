#pragma once
// The result codes of a time-tagged recording: what the file's stop reason becomes
// and what the dialog tells the user, in one table.

#include <string>

enum TTTREngineError {
    kTTTROk = 0,
    kTTTRStartFailed = 1,     // GetNumOfInputChannels or StartMeas failed
    kTTTRFlagsFailed = 2,     // GetFlags (other than STATUS_FAIL) or CTCStatus failed
    kTTTRTransferFailed = 3,  // ReadFiFo failed
    kTTTRSeekFailed = 4,      // a seek to a remembered tag position failed
    kTTTRWriteFailed = 5,     // a block or a patched tag could not be written
    kTTTRFifoOverrun = 6,     // FLAG_FIFOFULL
    kTTTRQueueOverrun = 7,    // no free ring block
    kTTTRSysError = 8,        // FLAG_SYSERROR
    kTTTRSyncLost = 11,       // FLAG_SYNC_LOST
    kTTTRRefLost = 12,        // FLAG_REF_LOST
    kTTTRNoQueueMemory = 13,  // the ring memory could not be obtained
};

struct TTTREngineErrorInfo {
    int code;
    int stopReason;         // StopReason written into the file
    const char* text;       // first line of the dialog's message; null: "Error %1d in TTTR mode."
    bool fileMayBeCorrupt;  // a second line "\nThe TTTR file may be corrupt." follows
};

// The row of a code (codes outside the table get the row of "any other").
const TTTREngineErrorInfo& TTTREngineErrorRow(int code);
// The file's stop reason after an acquisition that ended with engine error code.
int TTTRStopReasonFor(int code);
// The dialog's message: the first line alone (status line) or with the second line.
std::string TTTREngineErrorText(int code, bool withSecondLine);

// The line that follows the texts of codes 4 and 5.
extern const char kTTTRFileMayBeCorrupt[];
