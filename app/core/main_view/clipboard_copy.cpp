#include "clipboard_copy.h"

const char* const kCopyStatusText = "                                COPYING ";
const char* const kCopyAllocFailedText = "Error allocating memory for copy to Clipboard.";
const char* const kCopyLockFailedText = "Error locking memory for copy to Clipboard.";
const char* const kCopyTooMuchText = "Error copying to the Clipboard. Too much Data!";
const char* const kCopyOpenFailedText =
    "Error opening the Clipboard.\nAnother program may be locking it.";

CopyOutcome ClassifyCopyLength(int length, int bufferSize) {
    if (length <= 0) return CopyOutcome::Nothing;
    // A text as long as the buffer may have been cut: no terminator fits.
    if (length >= bufferSize) return CopyOutcome::TooMuch;
    return CopyOutcome::Copy;
}
