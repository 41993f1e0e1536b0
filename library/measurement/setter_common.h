#pragma once
// The shared tail of the setters: the acquisition lock and the mailbox command with
// 15 ms between 50 tries; a value is kept only after the acknowledgement.

#include <cstdint>

#include "frame.h"
#include "registers.h"
#include "setter_words.h"

namespace setter {

constexpr int kPauseMs = 15;
constexpr int kTries = 50;

// One mailbox command from a register word of the record. 0 or the recorded code.
inline int Send(ApiCall& call, uint16_t address, const void* word, uint16_t length) {
    if (int rc = MbCommand(call.DeviceIndex(), address, word, length, kPauseMs, kTries)) {
        return call.Fail(rc);
    }
    return 0;
}

// The range of the 16-bit code field of a register word: the channel offset is signed,
// the dead time is not.
struct CodeRange {
    int32_t min, max;
};
constexpr CodeRange kSigned16{-32768, 32767};
constexpr CodeRange kUnsigned16{0, 65535};

// The ps value (argument `argNo`) as a code of the integer base resolution, truncated
// toward zero. A base resolution below 1 ps gives TS770_ERROR_INVALID_RDATA instead of a
// division by zero; a code outside the field's range is refused with the argument's
// error, so that a fine base resolution never sends a wrapped code.
inline int PsToCode(ApiCall& call, int ps, CodeRange range, int argNo, int32_t* code) {
    const int64_t res = BaseResolutionPsInt(call.Record().state);
    if (res <= 0) return call.Fail(TS770_ERROR_INVALID_RDATA);
    const int64_t c = ps / res;
    if (c < range.min || c > range.max) return call.Fail(InvalidArgument(argNo));
    *code = static_cast<int32_t>(c);
    return 0;
}

// Input channel index against the initialised channel count.
inline int CheckChannel(ApiCall& call, int channel, int argNo) {
    if (channel >= call.Record().state.inputChannels) return call.Fail(InvalidArgument(argNo));
    return 0;
}

// Two-command trigger setters: the level word (0x228), then the second word.
int SendLevelThen(ApiCall& call, int selector, int level, uint16_t secondAddress,
                  uint32_t secondUpper16);

// The dead-time setters after their argument checks: the option test, the ps value as a
// code (0 when off; argument `deadtimeArgNo` when it does not fit) and the dead-time word (0x280)
// with this input's selector.
int SendDeadTime(ApiCall& call, int selector, int on, int deadtime, int deadtimeArgNo);

}  // namespace setter
