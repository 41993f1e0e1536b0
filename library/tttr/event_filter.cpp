// The instrument's event filter: parameters, channel masks, enable, test mode and its
// input and output rates.
//
// The filter commands of register 0x294 stay pending on the instrument until the apply
// command 0xF0000000; every setter ends with it, and a failed command ends the setter
// before it, so a half-sent set of parameters is never applied.

#include <cstdint>

#include "frame.h"
#include "registers.h"
#include "ts770lib.h"
#include "tttr/tttr_common.h"

namespace {

constexpr uint32_t kCmdEnable = 0x10000000u;
constexpr uint32_t kCmdTimeRange = 0x20000000u;
constexpr uint32_t kCmdMatch = 0x30000000u;
constexpr uint32_t kCmdSyncBits = 0x40000000u;
constexpr uint32_t kCmdChannelBits = 0x50000000u;
constexpr uint32_t kCmdApply = 0xF0000000u;
constexpr int kTimeRangeFieldMax = 0x7FFF;  // 15-bit field of the time-range command

// Steps 3 to 6, then the feature and the mode checks every filter setter shares.
int EnterFilterSetter(ApiCall& call) {
    if (int rc = call.Enter()) return rc;
    const StateBlock& s = call.Record().state;
    if (s.eventFilterAvailable == 0) return call.Fail(TS770_ERROR_INVALID_OPTION);
    if (s.mode != MODE_T2 && s.mode != MODE_T3) return call.Fail(TS770_ERROR_INVALID_MODE);
    return 0;
}

// One mailbox command into `address` from the record's word for it.
int Send(ApiCall& call, uint16_t address, uint32_t* word, uint32_t value) {
    *word = value;
    if (int rc = MbCommand(call.DeviceIndex(), address, word, 4, tttr::kCommandPauseMs,
                           tttr::kCommandTries)) {
        return call.Fail(rc);
    }
    return 0;
}

// The commands in order, then the apply command; the first failure ends the sequence.
template <size_t N>
int SendFilterCommands(ApiCall& call, const uint32_t (&commands)[N]) {
    uint32_t* word = &call.Record().regs.eventFilter;
    for (uint32_t command : commands) {
        if (int rc = Send(call, reg::kEventFilter, word, command)) return rc;
    }
    return Send(call, reg::kEventFilter, word, kCmdApply);
}

// Channels whose rates are written (the count set at initialisation), at least one for
// the pointer probe.
size_t ProbeChannels(const DeviceRecord& rec) {
    const int n = rec.state.inputChannels;
    return n < 1 ? 1u : n > MAXINPCHAN ? static_cast<size_t>(MAXINPCHAN) : static_cast<size_t>(n);
}

int ReadFilterRates(int devidx, const char* name, uint16_t address, int* syncrate, int* cntrates) {
    if (!ValidDeviceIndex(devidx)) return TS770_ERROR_INVALID_ARGUMENT_1;
    ApiCall call(devidx, name);
    if (int rc = call.CheckOutput(syncrate, sizeof(int), 2)) return rc;
    if (int rc = call.CheckOutput(cntrates, sizeof(int) * ProbeChannels(call.Record()), 3)) {
        return rc;
    }
    if (int rc = call.Enter()) return rc;
    DeviceRecord& rec = call.Record();
    if (rec.state.eventFilterAvailable == 0) return call.Fail(TS770_ERROR_INVALID_OPTION);
    int channels = rec.state.inputChannels;
    if (channels < 0) channels = 0;
    if (channels > MAXINPCHAN) channels = MAXINPCHAN;
    uint32_t* words =
        address == reg::kFilterInRates ? rec.regs.filterInRates : rec.regs.filterOutRates;
    if (RegRead(devidx, address, words, static_cast<uint16_t>((channels + 1) * 4)) != 0) {
        return call.Fail(TS770_ERROR_USB_VCMD_FAIL);
    }
    *syncrate = static_cast<int>(words[0] * 10u);
    for (int i = 0; i < channels; ++i) cntrates[i] = static_cast<int>(words[i + 1] * 10u);
    return TS770_ERROR_NONE;
}

}  // namespace

int TS770_SetEventFilterParams(int devidx, int timerange, int matchcnt, int inverse) {
    if (!ValidDeviceIndex(devidx)) return TS770_ERROR_INVALID_ARGUMENT_1;
    ApiCall call(devidx, "TS770_SetEventFilterParams");
    if (int rc = EnterFilterSetter(call)) return rc;
    const int baseResPs = static_cast<int>(call.Record().state.baseResolutionFs / 1000.0);
    if (baseResPs <= 0) return call.Fail(TS770_ERROR_INVALID_ARGUMENT_2);
    const int code = timerange / baseResPs;
    // A code beyond the command's 15-bit field would reach the instrument cut to a
    // different, shorter range: refused like any other out-of-range value.
    if (code < 0 || code > TIMERANGEMAX || code > kTimeRangeFieldMax) {
        return call.Fail(TS770_ERROR_INVALID_ARGUMENT_2);
    }
    if (matchcnt < MATCHCNTMIN || matchcnt > MATCHCNTMAX) {
        return call.Fail(TS770_ERROR_INVALID_ARGUMENT_3);
    }
    if (inverse < INVERSEMIN || inverse > INVERSEMAX) {
        return call.Fail(TS770_ERROR_INVALID_ARGUMENT_4);
    }
    const uint32_t match = static_cast<uint32_t>(inverse == 0 ? matchcnt - 1 : matchcnt);
    const uint32_t commands[] = {
        kCmdTimeRange | (static_cast<uint32_t>(code) & 0x7FFFu),
        kCmdMatch | static_cast<uint32_t>(inverse) << 3 | (match & 0x7u),
    };
    return SendFilterCommands(call, commands);
}

int TS770_SetEventFilterChannels(int devidx, int usechannels, int passchannels) {
    if (!ValidDeviceIndex(devidx)) return TS770_ERROR_INVALID_ARGUMENT_1;
    ApiCall call(devidx, "TS770_SetEventFilterChannels");
    if (int rc = EnterFilterSetter(call)) return rc;
    if (usechannels < USECHANSMIN || usechannels > USECHANSMAX) {
        return call.Fail(TS770_ERROR_INVALID_ARGUMENT_2);
    }
    if (passchannels < PASSCHANSMIN || passchannels > PASSCHANSMAX) {
        return call.Fail(TS770_ERROR_INVALID_ARGUMENT_3);
    }
    uint32_t use = static_cast<uint32_t>(usechannels);
    uint32_t pass = static_cast<uint32_t>(passchannels);
    if (call.Record().state.mode == MODE_T3) {  // no sync events in T3: the sync bit goes
        use &= 0xFFu;
        pass &= 0xFFu;
    }
    const uint32_t commands[] = {
        kCmdSyncBits | ((pass >> 8) & 1u) << 1 | ((use >> 8) & 1u),
        kCmdChannelBits | (pass & 0xFu) << 4 | (use & 0xFu),
    };
    return SendFilterCommands(call, commands);
}

int TS770_EnableEventFilter(int devidx, int enable) {
    if (!ValidDeviceIndex(devidx)) return TS770_ERROR_INVALID_ARGUMENT_1;
    ApiCall call(devidx, "TS770_EnableEventFilter");
    if (static_cast<unsigned>(enable) > 1u) return call.Fail(TS770_ERROR_INVALID_ARGUMENT_2);
    if (int rc = EnterFilterSetter(call)) return rc;
    const uint32_t commands[] = {kCmdEnable | static_cast<uint32_t>(enable)};
    return SendFilterCommands(call, commands);
}

int TS770_SetFilterTestMode(int devidx, int testmode) {
    if (!ValidDeviceIndex(devidx)) return TS770_ERROR_INVALID_ARGUMENT_1;
    ApiCall call(devidx, "TS770_SetFilterTestMode");
    if (static_cast<unsigned>(testmode) > 1u) return call.Fail(TS770_ERROR_INVALID_ARGUMENT_2);
    if (int rc = EnterFilterSetter(call)) return rc;
    DeviceRecord& rec = call.Record();
    if (rec.state.deviceState == STATE_STARTED) return call.Fail(TS770_ERROR_STATUS_FAIL);
    return Send(call, reg::kFilterTestMode, &rec.regs.filterTestMode,
                static_cast<uint32_t>(testmode));
}

int TS770_GetFilterInputRates(int devidx, int* syncrate, int* cntrates) {
    return ReadFilterRates(devidx, "TS770_GetFilterInputRates", reg::kFilterInRates, syncrate,
                           cntrates);
}

int TS770_GetFilterOutputRates(int devidx, int* syncrate, int* cntrates) {
    return ReadFilterRates(devidx, "TS770_GetFilterOutputRates", reg::kFilterOutRates, syncrate,
                           cntrates);
}
