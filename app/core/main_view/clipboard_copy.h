#pragma once
// The texts and the size rule of Copy: the shown curves as ASCII text, in one buffer
// of fixed size, handed to the clipboard as plain text.

constexpr int kCopyBufferBytes = 6000000;

extern const char* const kCopyStatusText;       // status pane while copying
extern const char* const kCopyAllocFailedText;  // the buffer could not be had
extern const char* const kCopyLockFailedText;
extern const char* const kCopyTooMuchText;     // the text did not fit
extern const char* const kCopyOpenFailedText;  // another program holds the clipboard

enum class CopyOutcome {
    Nothing,  // no shown curve: nothing copied, nothing said
    TooMuch,  // the text filled the buffer: refused with a message
    Copy,     // the text goes to the clipboard
};

// What to do with a formatted text of `length` characters in a buffer of `bufferSize`.
CopyOutcome ClassifyCopyLength(int length, int bufferSize = kCopyBufferBytes);
