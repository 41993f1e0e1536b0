// Setters of the input channels: trigger mode, edge trigger, CFD, offset, dead time,
// hysteresis (all inputs) and enable. Input channel i is selector i + 1 on the wire.

#include "device_record.h"
#include "setter_common.h"
#include "ts770lib.h"

using namespace setter;

// Argument checks that need no device state come before Enter; the channel's upper bound is left
// to CheckChannel after it, so inputTrgMode is indexed only once that check has passed. The mode
// is kept in the record only after Send succeeds, so a failed send leaves the previous mode in
// place, and that is the value the edge and CFD setters test.
int TS770_SetInputTrgMode(int devidx, int channel, int mode) {
    if (!ValidDeviceIndex(devidx)) return TS770_ERROR_INVALID_ARGUMENT_1;
    ApiCall call(devidx, "TS770_SetInputTrgMode");
    if (channel < 0) return call.Fail(TS770_ERROR_INVALID_ARGUMENT_2);
    if (mode < TRGMODE_ETR || mode > TRGMODE_CFD) return call.Fail(TS770_ERROR_INVALID_ARGUMENT_3);
    if (int rc = call.Enter()) return rc;
    if (int rc = CheckChannel(call, channel, 2)) return rc;
    if (int rc = call.TakeAcqLock()) return rc;
    DeviceRecord& rec = call.Record();
    rec.regs.trigMode = SelectorWord(channel + 1, static_cast<uint32_t>(mode));
    if (int rc = Send(call, reg::kTrigMode, &rec.regs.trigMode, 4)) return rc;
    rec.state.inputTrgMode[channel] = mode;
    return TS770_ERROR_NONE;
}

// Refused with TS770_ERROR_WRONG_TRGMODE unless TS770_SetInputTrgMode last stored TRGMODE_ETR for
// this channel. The test reads the record before the acquisition lock is taken.
int TS770_SetInputEdgeTrg(int devidx, int channel, int level, int edge) {
    if (!ValidDeviceIndex(devidx)) return TS770_ERROR_INVALID_ARGUMENT_1;
    ApiCall call(devidx, "TS770_SetInputEdgeTrg");
    if (channel < 0) return call.Fail(TS770_ERROR_INVALID_ARGUMENT_2);
    if (level < TRGLVLMIN || level > TRGLVLMAX) return call.Fail(TS770_ERROR_INVALID_ARGUMENT_3);
    if (edge < EDGE_FALLING || edge > EDGE_RISING) return call.Fail(TS770_ERROR_INVALID_ARGUMENT_4);
    if (int rc = call.Enter()) return rc;
    if (int rc = CheckChannel(call, channel, 2)) return rc;
    if (call.Record().state.inputTrgMode[channel] != TRGMODE_ETR) {
        return call.Fail(TS770_ERROR_WRONG_TRGMODE);
    }
    if (int rc = call.TakeAcqLock()) return rc;
    // The level, the wire selector and the edge word for its register go to SendLevelThen in one
    // call, and its result is the setter's result.
    return SendLevelThen(call, channel + 1, level, reg::kTrigEdge, static_cast<uint32_t>(edge));
}

// Follows the same steps as the edge setter, but only for a channel in TRGMODE_CFD, with the
// zero-cross value in place of the edge.
int TS770_SetInputCFD(int devidx, int channel, int level, int zerocross) {
    if (!ValidDeviceIndex(devidx)) return TS770_ERROR_INVALID_ARGUMENT_1;
    ApiCall call(devidx, "TS770_SetInputCFD");
    if (channel < 0) return call.Fail(TS770_ERROR_INVALID_ARGUMENT_2);
    if (level < CFDLVLMIN || level > CFDLVLMAX) return call.Fail(TS770_ERROR_INVALID_ARGUMENT_3);
    if (zerocross < CFDZCMIN || zerocross > CFDZCMAX) {
        return call.Fail(TS770_ERROR_INVALID_ARGUMENT_4);
    }
    if (int rc = call.Enter()) return rc;
    if (int rc = CheckChannel(call, channel, 2)) return rc;
    if (call.Record().state.inputTrgMode[channel] != TRGMODE_CFD) {
        return call.Fail(TS770_ERROR_WRONG_TRGMODE);
    }
    if (int rc = call.TakeAcqLock()) return rc;
    return SendLevelThen(call, channel + 1, level, reg::kCfdZeroCross,
                         static_cast<uint32_t>(zerocross));
}

// After the range check, PsToCode turns the offset into a register code with kSigned16. This
// happens before the acquisition lock is taken, so a failed conversion returns without taking the
// lock.
int TS770_SetInputChannelOffset(int devidx, int channel, int offset) {
    if (!ValidDeviceIndex(devidx)) return TS770_ERROR_INVALID_ARGUMENT_1;
    ApiCall call(devidx, "TS770_SetInputChannelOffset");
    if (channel < 0) return call.Fail(TS770_ERROR_INVALID_ARGUMENT_2);
    if (offset < CHANOFFSMIN || offset > CHANOFFSMAX) {
        return call.Fail(TS770_ERROR_INVALID_ARGUMENT_3);
    }
    if (int rc = call.Enter()) return rc;
    if (int rc = CheckChannel(call, channel, 2)) return rc;
    int32_t code = 0;
    if (int rc = PsToCode(call, offset, kSigned16, 3, &code)) return rc;
    if (int rc = call.TakeAcqLock()) return rc;
    // The 8-byte offset word lives in the register shadow. ChannelOffsetWord writes the selector
    // and the code into it, and all 8 bytes are sent. No field of the state block records the
    // offset.
    uint8_t* word = call.Record().regs.chanOffset;
    ChannelOffsetWord(word, channel + 1, code);
    return Send(call, reg::kChanOffset, word, 8);
}

// on must be 0 or 1 and the dead time must lie within EXTDEADMIN..EXTDEADMAX. Everything after the
// channel check is handed to SendDeadTime with the wire selector.
int TS770_SetInputDeadTime(int devidx, int channel, int on, int deadtime) {
    if (!ValidDeviceIndex(devidx)) return TS770_ERROR_INVALID_ARGUMENT_1;
    ApiCall call(devidx, "TS770_SetInputDeadTime");
    if (channel < 0) return call.Fail(TS770_ERROR_INVALID_ARGUMENT_2);
    if (on < 0 || on > 1) return call.Fail(TS770_ERROR_INVALID_ARGUMENT_3);
    if (deadtime < EXTDEADMIN || deadtime > EXTDEADMAX) {
        return call.Fail(TS770_ERROR_INVALID_ARGUMENT_4);
    }
    if (int rc = call.Enter()) return rc;
    if (int rc = CheckChannel(call, channel, 2)) return rc;
    return SendDeadTime(call, channel + 1, on, deadtime, 4);
}

// Has no channel argument and applies to all inputs. It is refused with TS770_ERROR_INVALID_OPTION
// when the record's progHysteresis is 0; that test needs the record and so comes after Enter.
// hystcode goes into the register word unchanged.
int TS770_SetInputHysteresis(int devidx, int hystcode) {
    if (!ValidDeviceIndex(devidx)) return TS770_ERROR_INVALID_ARGUMENT_1;
    ApiCall call(devidx, "TS770_SetInputHysteresis");
    if (hystcode < HYSTCODEMIN || hystcode > HYSTCODEMAX) {
        return call.Fail(TS770_ERROR_INVALID_ARGUMENT_2);
    }
    if (int rc = call.Enter()) return rc;
    if (call.Record().state.progHysteresis == 0) return call.Fail(TS770_ERROR_INVALID_OPTION);
    if (int rc = call.TakeAcqLock()) return rc;
    uint32_t& word = call.Record().regs.hysteresis;
    word = static_cast<uint32_t>(hystcode);
    return Send(call, reg::kHysteresis, &word, 4);
}

int TS770_SetInputChannelEnable(int devidx, int channel, int enable) {
    if (!ValidDeviceIndex(devidx)) return TS770_ERROR_INVALID_ARGUMENT_1;
    ApiCall call(devidx, "TS770_SetInputChannelEnable");
    if (channel < 0) return call.Fail(TS770_ERROR_INVALID_ARGUMENT_2);
    if (enable < 0 || enable > 1) return call.Fail(TS770_ERROR_INVALID_ARGUMENT_3);
    if (int rc = call.Enter()) return rc;
    if (int rc = CheckChannel(call, channel, 2)) return rc;
    if (int rc = call.TakeAcqLock()) return rc;
    uint32_t& word = call.Record().regs.channelEnable;
    // The selector sits in the low byte and enable at bit 8. Channel 1 enabled gives 2 | 0x100 =
    // 0x102; disabled it gives 0x002. The shadow word is overwritten before Send, whether or not
    // the send succeeds.
    word = static_cast<uint32_t>(channel + 1) | static_cast<uint32_t>(enable) << 8;
    return Send(call, reg::kChannelEnable, &word, 4);
}
