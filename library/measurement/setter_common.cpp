// The two-command tails shared by the sync and the input setters.

#include "device_record.h"
#include "setter_common.h"
#include "ts770lib.h"

namespace setter {

int SendLevelThen(ApiCall& call, int selector, int level, uint16_t secondAddress,
                  uint32_t secondUpper16) {
    RegisterWords& regs = call.Record().regs;
    regs.trigLevel = SelectorWord(selector, static_cast<uint32_t>(level));
    if (int rc = Send(call, reg::kTrigLevel, &regs.trigLevel, 4)) return rc;
    // A failure from here on leaves the level in force; nothing is rolled back.
    uint32_t& second = secondAddress == reg::kTrigEdge ? regs.trigEdge : regs.cfdZeroCross;
    second = SelectorWord(selector, secondUpper16);
    return Send(call, secondAddress, &second, 4);
}

int SendDeadTime(ApiCall& call, int selector, int on, int deadtime, int deadtimeArgNo) {
    if (call.Record().state.progDeadTime == 0) return call.Fail(TS770_ERROR_INVALID_OPTION);
    int32_t code = 0;
    if (on != 0) {
        if (int rc = PsToCode(call, deadtime, kUnsigned16, deadtimeArgNo, &code)) return rc;
    }
    if (int rc = call.TakeAcqLock()) return rc;
    uint8_t* word = call.Record().regs.deadTime;
    DeadTimeWord(word, selector, code);
    return Send(call, reg::kDeadTime, word, 8);
}

}  // namespace setter
