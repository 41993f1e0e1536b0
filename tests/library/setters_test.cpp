// The twenty setters against the simulated instrument: the register bytes of every
// setter, the check order, the refusals and what is kept after the acknowledgement.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "device_fixture.h"
#include "ts770lib.h"

namespace {

using Bytes = std::vector<uint8_t>;
// One command write as sent: the register address and the exact bytes, compared whole so a test
// can check a setter's writes as an ordered list.
struct Write {
    uint16_t address;
    Bytes bytes;
    bool operator==(const Write& o) const { return address == o.address && bytes == o.bytes; }
};

// Prints a write as a hex address and its bytes for failure messages, then puts the stream back in
// decimal.
std::ostream& operator<<(std::ostream& os, const Write& w) {
    os << std::hex << "0x" << w.address << ":";
    for (uint8_t b : w.bytes) os << " " << static_cast<int>(b);
    return os << std::dec;
}

class SettersTest : public DeviceFixture {
  protected:
    // After opening, the device is marked initialised in histogram mode with the programmable dead
    // time and hysteresis on, so those setters reach their argument checks instead of
    // INVALID_OPTION; calls made while preparing are dropped.
    void SetUp() override {
        DeviceFixture::SetUp();
        OpenDevice();
        MarkInitialised(MODE_HIST);
        Record().state.progDeadTime = 1;
        Record().state.progHysteresis = 1;
        adapter.ClearCalls();
    }

    // Register writes other than the mailbox clear, in order.
    std::vector<Write> CommandWrites() const {
        std::vector<Write> out;
        for (const sim::SlotCall& c : adapter.Calls()) {
            // Only outgoing 0xE3 vendor requests can be command words; incoming ones are status
            // polls.
            if (c.slot != sim::kSlotVendorRequest || c.in || c.request != 0xE3) continue;
            // Writes to 0x104 are mailbox clears, and calls with a negative result are left out,
            // so a write the instrument refused is not counted.
            if (c.address == 0x104 || c.result < 0) continue;
            out.push_back({c.address, c.bytes});
        }
        return out;
    }
    // Counts this device's vendor requests in either direction; a setter refused before sending
    // reports 0.
    int VendorRequests() const { return adapter.CountCalls(sim::kSlotVendorRequest, kDev); }
    std::string LastError() { return Record().state.lastErrorName; }
    std::string LastFunction() { return Record().state.lastFunctionName; }
};

// One setter case: prepare adjusts the record just before the call, and writes lists the command
// words expected, in order.
struct WordCase {
    const char* name;
    std::function<void(DeviceRecord&)> prepare;
    std::function<int()> call;
    std::vector<Write> writes;
};

TEST_F(SettersTest, RegisterWordsOfEverySetter) {
    const int d = kDev;
    auto none = [](DeviceRecord&) {};
    // Multi-channel words start with a 16-bit selector, 0 for sync and n+1 for input n, and carry
    // signed 16-bit values little-endian, so a sync level of -500 is 0xFE0C, sent as 0C FE. Offset
    // words put a 16-bit code after the selector and repeat it as 32 bits; dead-time words put the
    // code first, so 1000 goes out as 200 (0xC8) in both halves. Divider 8 is sent as 4.
    const WordCase cases[] = {
        {"SyncDiv 8", none, [&] { return TS770_SetSyncDiv(d, 8); }, {{0x214, {4, 0, 0, 0}}}},
        {"SyncDiv 1", none, [&] { return TS770_SetSyncDiv(d, 1); }, {{0x214, {1, 0, 0, 0}}}},
        {"SyncTrgMode CFD",
         none,
         [&] { return TS770_SetSyncTrgMode(d, 1); },
         {{0x308, {0, 0, 1, 0}}}},
        {"SyncEdgeTrg",
         none,
         [&] { return TS770_SetSyncEdgeTrg(d, -500, 1); },
         {{0x228, {0, 0, 0x0C, 0xFE}}, {0x22C, {0, 0, 1, 0}}}},
        {"SyncCFD",
         [](DeviceRecord& r) { r.state.syncTrgMode = TRGMODE_CFD; },
         [&] { return TS770_SetSyncCFD(d, -200, -10); },
         {{0x228, {0, 0, 0x38, 0xFF}}, {0x304, {0, 0, 0xF6, 0xFF}}}},
        {"SyncChannelOffset -7 ps",
         none,
         [&] { return TS770_SetSyncChannelOffset(d, -7); },
         {{0x230, {0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}}}},
        {"SyncChannelEnable",
         [](DeviceRecord& r) { r.state.mode = MODE_T2; },
         [&] { return TS770_SetSyncChannelEnable(d, 1); },
         {{0x25C, {0, 1, 0, 0}}}},
        {"SyncDeadTime on",
         none,
         [&] { return TS770_SetSyncDeadTime(d, 1, 1000); },
         {{0x280, {0xC8, 0, 0, 0, 0xC8, 0, 0, 0}}}},
        {"SyncDeadTime off",
         none,
         [&] { return TS770_SetSyncDeadTime(d, 0, 1000); },
         {{0x280, {0, 0, 0, 0, 0, 0, 0, 0}}}},
        {"InputTrgMode",
         none,
         [&] { return TS770_SetInputTrgMode(d, 1, 1); },
         {{0x308, {2, 0, 1, 0}}}},
        {"InputEdgeTrg",
         none,
         [&] { return TS770_SetInputEdgeTrg(d, 0, 1500, 0); },
         {{0x228, {1, 0, 0xDC, 0x05}}, {0x22C, {1, 0, 0, 0}}}},
        {"InputCFD",
         [](DeviceRecord& r) { r.state.inputTrgMode[1] = TRGMODE_CFD; },
         [&] { return TS770_SetInputCFD(d, 1, -1500, -100); },
         {{0x228, {2, 0, 0x24, 0xFA}}, {0x304, {2, 0, 0x9C, 0xFF}}}},
        {"InputChannelOffset",
         none,
         [&] { return TS770_SetInputChannelOffset(d, 1, 99999); },
         {{0x230, {2, 0, 0x1F, 0x4E, 0x1F, 0x4E, 0, 0}}}},
        {"InputDeadTime",
         none,
         [&] { return TS770_SetInputDeadTime(d, 0, 1, 160000); },
         {{0x280, {0x00, 0x7D, 1, 0, 0x00, 0x7D, 0, 0}}}},
        {"InputHysteresis",
         none,
         [&] { return TS770_SetInputHysteresis(d, 1); },
         {{0x290, {1, 0, 0, 0}}}},
        {"InputChannelEnable",
         none,
         [&] { return TS770_SetInputChannelEnable(d, 1, 0); },
         {{0x25C, {2, 0, 0, 0}}}},
        {"Binning", none, [&] { return TS770_SetBinning(d, 3); }, {{0x218, {3, 0, 0, 0}}}},
        {"Offset",
         none,
         [&] { return TS770_SetOffset(d, 1000); },
         {{0x234, {0x40, 0x0D, 0x03, 0}}}},
        {"TriggerOutput max",
         [](DeviceRecord& r) { r.regs.triggerOutput = 0xAB000000; },
         [&] { return TS770_SetTriggerOutput(d, 16777215); },
         {{0x268, {0xFF, 0xFF, 0xFF, 0xAB}}}},
        {"TriggerOutput off",
         [](DeviceRecord& r) { r.regs.triggerOutput = 0xFF123456; },
         [&] { return TS770_SetTriggerOutput(d, 0); },
         {{0x268, {0, 0, 0, 0xFE}}}},
        {"StopOverflow", none, [&] { return TS770_SetStopOverflow(d, 1, 4294967295u); }, {}},
        {"HistoLen",
         none,
         [&] {
             int len = 0;
             return TS770_SetHistoLen(d, 9, &len);
         },
         {}},
        {"MeasControl", none, [&] { return TS770_SetMeasControl(d, 5, 1, 1); }, {}},
    };
    // The trigger output word keeps the top byte the record held, except that a period of 0 clears
    // its lowest bit: 0xFF123456 goes out as FE over a zero period, while the 24-bit maximum
    // leaves 0xAB in place.
    for (const WordCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from the same record, initialised in histogram mode with every trigger
        // mode on edge as the edge setters need; prepare then sets what its case differs in.
        MarkInitialised(MODE_HIST);
        Record().state.syncTrgMode = TRGMODE_ETR;
        Record().state.inputTrgMode[0] = Record().state.inputTrgMode[1] = TRGMODE_ETR;
        c.prepare(Record());
        adapter.ClearCalls();
        EXPECT_EQ(c.call(), TS770_ERROR_NONE);
        EXPECT_EQ(CommandWrites(), c.writes);
        // Every command went through the mailbox: clear, write, acknowledgement.
        EXPECT_EQ(adapter.RegisterCalls(0x104, false).size(), c.writes.size());
    }
}

// A rejected acknowledgement leaves the kept divider at 4 although the register word already holds
// 2, and the error and function names are still recorded.
TEST_F(SettersTest, ValuesAreKeptAfterTheAcknowledgementOnly) {
    EXPECT_EQ(TS770_SetSyncDiv(kDev, 4), 0);
    EXPECT_EQ(Record().state.syncDivider, 4);
    inst.SetCommandResult(0x214, 0x11);
    EXPECT_EQ(TS770_SetSyncDiv(kDev, 2), TS770_ERROR_MB_ACK_FAIL);
    EXPECT_EQ(Record().state.syncDivider, 4);
    EXPECT_EQ(Record().regs.syncDiv, 2u);  // the word stays as sent
    EXPECT_EQ(LastError(), "TS770_ERROR_MB_ACK_FAIL");
    EXPECT_EQ(LastFunction(), "TS770_SetSyncDiv");

    // The binning command is never acknowledged, so the setter spends its whole budget and the
    // kept binning stays at its default.
    inst.SetCommandAckAfterPolls(0x218, sim::kNeverAck);
    adapter.ClearCalls();
    ClearSleeps();
    EXPECT_EQ(TS770_SetBinning(kDev, 5), TS770_ERROR_MB_ACK_TIMEOUT);
    EXPECT_EQ(Record().state.binning, 0);
    EXPECT_EQ(adapter.RegisterCalls(0x104, true).size(), 50u);  // 50 tries
    EXPECT_EQ(Sleeps(), std::vector<int>(50, 15));              // 15 ms apart

    // Once acknowledged, each setter stores its argument in the record; HistoLen also passes the
    // resulting length, 524288 for 9, back through its output pointer.
    EXPECT_EQ(TS770_SetSyncTrgMode(kDev, TRGMODE_CFD), 0);
    EXPECT_EQ(TS770_SetInputTrgMode(kDev, 1, TRGMODE_CFD), 0);
    EXPECT_EQ(Record().state.syncTrgMode, TRGMODE_CFD);
    EXPECT_EQ(Record().state.inputTrgMode[1], TRGMODE_CFD);
    EXPECT_EQ(TS770_SetOffset(kDev, 20), 0);
    EXPECT_EQ(Record().state.offsetNs, 20);
    EXPECT_EQ(TS770_SetTriggerOutput(kDev, 77), 0);
    EXPECT_EQ(Record().state.trigOutPeriod, 77);
    int len = 0;
    EXPECT_EQ(TS770_SetHistoLen(kDev, 9, &len), 0);
    EXPECT_EQ(len, 524288);
    EXPECT_EQ(Record().state.histLen, 524288);
    EXPECT_EQ(TS770_SetMeasControl(kDev, 6, 0, 1), 0);
    EXPECT_EQ(Record().state.measControl, 6);
    EXPECT_EQ(Record().state.startEdge, 0);
    EXPECT_EQ(Record().state.stopEdge, 1);
    EXPECT_EQ(TS770_SetStopOverflow(kDev, 1, 4294967295u), 0);
    EXPECT_EQ(Record().state.stopCount, 4294967295u);
}

// The first command at 0x228 is acknowledged and the second at 0x22C fails with result 7; both
// words were sent and the first stays in force. Channel 1's -100 is 0xFF9C after selector 2.
TEST_F(SettersTest, SecondCommandFailureLeavesTheFirstInForce) {
    inst.SetCommandResult(0x22C, 0x7);
    EXPECT_EQ(TS770_SetInputEdgeTrg(kDev, 1, -100, 1), TS770_ERROR_MB_ACK_FAIL);
    const std::vector<Write> expected = {{0x228, {2, 0, 0x9C, 0xFF}}, {0x22C, {2, 0, 1, 0}}};
    EXPECT_EQ(CommandWrites(), expected);
    EXPECT_EQ(LastError(), "TS770_ERROR_MB_ACK_FAIL");
    EXPECT_EQ(LastFunction(), "TS770_SetInputEdgeTrg");
    // A failed write of the second word: USB_VCMD_FAIL, the level was sent.
    adapter.ClearCalls();
    inst.ClearCommandResults();
    // The refused 0x304 write is dropped by CommandWrites, so only the level at 0x228 shows.
    inst.FailAccess(0x304, sim::Access::Write);
    Record().state.syncTrgMode = TRGMODE_CFD;
    EXPECT_EQ(TS770_SetSyncCFD(kDev, -10, -10), TS770_ERROR_USB_VCMD_FAIL);
    EXPECT_EQ(CommandWrites().size(), 1u);
    EXPECT_EQ(CommandWrites()[0].address, 0x228);
}

// The initialised check comes before the argument check, so divider 3 reports NOT_INITIALIZED
// until the device is initialised, then ARG_2 with no request sent and neither lock left held.
TEST_F(SettersTest, SyncDividerThreeIsRefusedOnlyAfterTheInitialisedCheck) {
    Record().initialised = 0;
    EXPECT_EQ(TS770_SetSyncDiv(kDev, 3), TS770_ERROR_NOT_INITIALIZED);
    Record().initialised = 1;
    adapter.ClearCalls();
    EXPECT_EQ(TS770_SetSyncDiv(kDev, 3), TS770_ERROR_INVALID_ARGUMENT_2);
    EXPECT_EQ(VendorRequests(), 0);
    EXPECT_EQ(Record().acqLock.load(), 0);
    EXPECT_EQ(Record().apiLock.load(), 0);
    // 9 fails the range check before the guard words are looked at.
    Record().headGuard = 0;
    EXPECT_EQ(TS770_SetSyncDiv(kDev, 9), TS770_ERROR_INVALID_ARGUMENT_2);
    // Divider 8 passes the range check, so the damaged head guard is what refuses it.
    EXPECT_EQ(TS770_SetSyncDiv(kDev, 8), TS770_ERROR_INVALID_MEMORY);
    Record().headGuard = kGuardWord;
    // A channel equal to the count: NOT_INITIALIZED first, ARG_2 once initialised.
    Record().initialised = 0;
    EXPECT_EQ(TS770_SetInputChannelEnable(kDev, 2, 1), TS770_ERROR_NOT_INITIALIZED);
    Record().initialised = 1;
    EXPECT_EQ(TS770_SetInputChannelEnable(kDev, 2, 1), TS770_ERROR_INVALID_ARGUMENT_2);
}

// An input in CFD mode refuses the edge setter before anything is sent; after switching to edge
// mode the edge setter succeeds and both CFD setters are refused, the sync one because the sync
// mode is not CFD here.
TEST_F(SettersTest, TriggerModeRefusalSendsNothing) {
    Record().state.inputTrgMode[0] = TRGMODE_CFD;
    EXPECT_EQ(TS770_SetInputEdgeTrg(kDev, 0, 100, 1), TS770_ERROR_WRONG_TRGMODE);
    EXPECT_EQ(VendorRequests(), 0);
    EXPECT_EQ(LastError(), "TS770_ERROR_WRONG_TRGMODE");
    EXPECT_EQ(TS770_SetInputTrgMode(kDev, 0, TRGMODE_ETR), 0);
    EXPECT_EQ(TS770_SetInputEdgeTrg(kDev, 0, 100, 1), 0);
    EXPECT_EQ(TS770_SetInputCFD(kDev, 0, -100, -10), TS770_ERROR_WRONG_TRGMODE);
    EXPECT_EQ(TS770_SetSyncCFD(kDev, -100, -10), TS770_ERROR_WRONG_TRGMODE);
}

TEST_F(SettersTest, ModeAndFeatureRefusals) {
    struct Case {
        const char* name;
        int mode;
        std::function<int()> call;
        int expected;
    };
    int len = 0;
    // Mode rules: the sync enable is accepted in T2 only; binning and offset in histogram and T3
    // but not T2; stop overflow and histogram length in histogram mode only. Binning 24, length
    // 10, control 7 and -1, trigger period 2^24 and stop count 0 are out of range.
    const Case cases[] = {
        {"SyncChannelEnable HIST", MODE_HIST, [] { return TS770_SetSyncChannelEnable(kDev, 1); },
         TS770_ERROR_INVALID_MODE},
        {"SyncChannelEnable T3", MODE_T3, [] { return TS770_SetSyncChannelEnable(kDev, 1); },
         TS770_ERROR_INVALID_MODE},
        {"SyncChannelEnable T2", MODE_T2, [] { return TS770_SetSyncChannelEnable(kDev, 1); }, 0},
        {"InputChannelEnable T3", MODE_T3, [] { return TS770_SetInputChannelEnable(kDev, 0, 1); },
         0},
        {"Binning T2", MODE_T2, [] { return TS770_SetBinning(kDev, 1); }, TS770_ERROR_INVALID_MODE},
        {"Binning T3", MODE_T3, [] { return TS770_SetBinning(kDev, 1); }, 0},
        {"Binning 24 steps", MODE_HIST, [] { return TS770_SetBinning(kDev, 24); },
         TS770_ERROR_INVALID_ARGUMENT_2},
        {"Offset T2", MODE_T2, [] { return TS770_SetOffset(kDev, 1); }, TS770_ERROR_INVALID_MODE},
        {"Offset T3", MODE_T3, [] { return TS770_SetOffset(kDev, 1); }, 0},
        {"StopOverflow T2", MODE_T2, [] { return TS770_SetStopOverflow(kDev, 1, 5); },
         TS770_ERROR_INVALID_MODE},
        {"StopOverflow T3", MODE_T3, [] { return TS770_SetStopOverflow(kDev, 1, 5); },
         TS770_ERROR_INVALID_MODE},
        {"HistoLen T3", MODE_T3, [&] { return TS770_SetHistoLen(kDev, 2, &len); },
         TS770_ERROR_INVALID_MODE},
        {"HistoLen 10", MODE_HIST, [&] { return TS770_SetHistoLen(kDev, 10, &len); },
         TS770_ERROR_INVALID_ARGUMENT_2},
        {"HistoLen null", MODE_HIST, [] { return TS770_SetHistoLen(kDev, 1, nullptr); },
         TS770_ERROR_INVALID_ARGUMENT_3},
        {"MeasControl 7", MODE_HIST, [] { return TS770_SetMeasControl(kDev, 7, 1, 1); },
         TS770_ERROR_INVALID_ARGUMENT_2},
        {"MeasControl -1", MODE_HIST, [] { return TS770_SetMeasControl(kDev, -1, 1, 1); },
         TS770_ERROR_INVALID_ARGUMENT_2},
        {"MeasControl stop edge 2", MODE_T2, [] { return TS770_SetMeasControl(kDev, 0, 1, 2); },
         TS770_ERROR_INVALID_ARGUMENT_4},
        {"TriggerOutput too long", MODE_HIST, [] { return TS770_SetTriggerOutput(kDev, 16777216); },
         TS770_ERROR_INVALID_ARGUMENT_2},
        {"StopOverflow count 0", MODE_HIST, [] { return TS770_SetStopOverflow(kDev, 1, 0); },
         TS770_ERROR_INVALID_ARGUMENT_3},
        {"SyncDeadTime off, bad time", MODE_HIST,
         [] { return TS770_SetSyncDeadTime(kDev, 0, 100); }, TS770_ERROR_INVALID_ARGUMENT_3},
        {"InputCFD level 1", MODE_HIST, [] { return TS770_SetInputCFD(kDev, 0, 1, 0); },
         TS770_ERROR_INVALID_ARGUMENT_3},
        {"InputEdgeTrg channel -1", MODE_HIST, [] { return TS770_SetInputEdgeTrg(kDev, -1, 0, 0); },
         TS770_ERROR_INVALID_ARGUMENT_2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case reinitialises in its mode and turns the dead-time feature back on, so the
        // dead-time case reaches its argument check; len is reset so a refused length call can be
        // seen to leave it alone.
        MarkInitialised(c.mode);
        Record().state.progDeadTime = 1;
        len = 0;
        EXPECT_EQ(c.call(), c.expected);
    }
    EXPECT_EQ(len, 0);  // refused length calls wrote nothing

    MarkInitialised(MODE_HIST);
    // With both features off, the dead-time and hysteresis setters are refused with
    // INVALID_OPTION.
    Record().state.progDeadTime = 0;
    Record().state.progHysteresis = 0;
    EXPECT_EQ(TS770_SetInputDeadTime(kDev, 0, 1, 1000), TS770_ERROR_INVALID_OPTION);
    EXPECT_EQ(TS770_SetSyncDeadTime(kDev, 1, 1000), TS770_ERROR_INVALID_OPTION);
    EXPECT_EQ(TS770_SetInputHysteresis(kDev, 0), TS770_ERROR_INVALID_OPTION);
    // The channel count comes before the feature.
    EXPECT_EQ(TS770_SetInputDeadTime(kDev, 2, 1, 1000), TS770_ERROR_INVALID_ARGUMENT_2);
}

// At 1 ps the code is the offset in ns times 1000: 4294967 ns gives 4294967000, which fits 32
// bits, while 4294968 ns gives 4294968000 > 4294967295 and is refused with nothing sent or kept.
// OFFSETMAX + 1 fails the range check.
TEST_F(SettersTest, OffsetWhoseCodeDoesNotFit32BitsIsRefused) {
    Record().state.baseResolutionFs = 1000.0;  // 1 ps
    EXPECT_EQ(TS770_SetOffset(kDev, 4294968), TS770_ERROR_INVALID_ARGUMENT_2);
    EXPECT_EQ(VendorRequests(), 0);
    EXPECT_EQ(Record().state.offsetNs, 0);
    EXPECT_EQ(TS770_SetOffset(kDev, 4294967), 0);
    EXPECT_EQ(Record().regs.offset, 4294967000u);
    EXPECT_EQ(TS770_SetOffset(kDev, OFFSETMAX + 1), TS770_ERROR_INVALID_ARGUMENT_2);
}

// The offset field is signed 16-bit, the dead-time field unsigned 16-bit: at a base
// resolution of 2 or 3 ps the largest arguments give codes that do not fit. They are
// refused with the argument's error and nothing is sent; the largest code that fits goes
// out unchanged.
struct FieldFitCase {
    const char* name;
    // Base resolution in picoseconds; the loop sets the record's femtosecond value from it.
    int basePs;
    std::function<int()> call;
    int expected;
    int32_t sentCode;  // the code in the 32-bit half of the word when accepted
};

TEST_F(SettersTest, CodesThatDoNotFitTheSixteenBitFieldAreRefused) {
    // Codes are the argument divided by the base resolution, truncated: offset 65536 at 2 ps is
    // 32768 and -65538 is -32769, both outside int16, while 98303 at 3 ps is 32767. Dead time
    // 131072 at 2 ps is 65536 and 160000 is 80000, both over 65535, while 160000 at 3 ps is 53333.
    // Dead time off sends code 0.
    const std::vector<FieldFitCase> cases = {
        {"sync offset 2 ps", 2, [] { return TS770_SetSyncChannelOffset(kDev, 65536); },
         TS770_ERROR_INVALID_ARGUMENT_2, 0},
        {"sync offset -2 ps", 2, [] { return TS770_SetSyncChannelOffset(kDev, -65538); },
         TS770_ERROR_INVALID_ARGUMENT_2, 0},
        {"sync offset fits", 2, [] { return TS770_SetSyncChannelOffset(kDev, -65536); }, 0, -32768},
        {"input offset 3 ps", 3, [] { return TS770_SetInputChannelOffset(kDev, 0, 99999); },
         TS770_ERROR_INVALID_ARGUMENT_3, 0},
        {"input offset fits", 3, [] { return TS770_SetInputChannelOffset(kDev, 0, 98303); }, 0,
         32767},
        {"sync dead time 2 ps", 2, [] { return TS770_SetSyncDeadTime(kDev, 1, 131072); },
         TS770_ERROR_INVALID_ARGUMENT_3, 0},
        {"input dead time 2 ps", 2, [] { return TS770_SetInputDeadTime(kDev, 0, 1, 160000); },
         TS770_ERROR_INVALID_ARGUMENT_4, 0},
        {"input dead time fits", 3, [] { return TS770_SetInputDeadTime(kDev, 0, 1, 160000); }, 0,
         53333},
        {"dead time off", 2, [] { return TS770_SetSyncDeadTime(kDev, 0, 160000); }, 0, 0},
    };
    for (const FieldFitCase& c : cases) {
        SCOPED_TRACE(c.name);
        Record().state.baseResolutionFs = c.basePs * 1000.0;
        adapter.ClearCalls();
        ASSERT_EQ(c.call(), c.expected);
        if (c.expected != 0) {
            // A refused code sends nothing and records the refused argument's own error: ARG_2 for
            // the sync offset, ARG_3 for the input offset and sync dead time, ARG_4 for the input
            // dead time.
            EXPECT_EQ(VendorRequests(), 0);
            EXPECT_EQ(LastError(), std::string(c.expected == TS770_ERROR_INVALID_ARGUMENT_2
                                                   ? "TS770_ERROR_INVALID_ARGUMENT_2"
                                               : c.expected == TS770_ERROR_INVALID_ARGUMENT_3
                                                   ? "TS770_ERROR_INVALID_ARGUMENT_3"
                                                   : "TS770_ERROR_INVALID_ARGUMENT_4"));
            continue;
        }
        const std::vector<Write> writes = CommandWrites();
        ASSERT_EQ(writes.size(), 1u);
        ASSERT_EQ(writes[0].bytes.size(), 8u);
        const Bytes& b = writes[0].bytes;
        // b[7] is widened to unsigned before the 24-bit shift so a negative code's top byte does
        // not land in an int's sign bit.
        const int32_t code32 =
            static_cast<int32_t>(b[4] | b[5] << 8 | b[6] << 16 | static_cast<uint32_t>(b[7]) << 24);
        EXPECT_EQ(code32, c.sentCode);
        // The 16-bit half carries the same code.
        const int lo = writes[0].address == 0x230 ? 2 : 0;
        EXPECT_EQ(static_cast<uint16_t>(b[lo] | b[lo + 1] << 8), static_cast<uint16_t>(c.sentCode));
    }
}

TEST_F(SettersTest, SubPicosecondBaseResolutionIsRefusedNotDividedBy) {
    Record().state.baseResolutionFs = 500.0;  // integer base resolution 0 ps
    // The offset and dead-time codes would divide by that zero, so these setters return
    // INVALID_RDATA.
    EXPECT_EQ(TS770_SetSyncChannelOffset(kDev, 10), TS770_ERROR_INVALID_RDATA);
    EXPECT_EQ(TS770_SetInputDeadTime(kDev, 0, 1, 1000), TS770_ERROR_INVALID_RDATA);
    EXPECT_EQ(TS770_SetInputDeadTime(kDev, 0, 0, 1000), 0);  // off needs no code
    EXPECT_EQ(TS770_SetOffset(kDev, 10), 0);  // the histogram offset divides in double
}

// A held API lock refuses the call at once with DEVICE_LOCKED and sends no request.
TEST_F(SettersTest, LockedDeviceIsRefusedAtOnce) {
    Record().apiLock.store(1);
    EXPECT_EQ(TS770_SetSyncDiv(kDev, 2), TS770_ERROR_DEVICE_LOCKED);
    EXPECT_EQ(VendorRequests(), 0);
    Record().apiLock.store(0);
    Record().acqLock.store(1);  // held by a histogramming round that never ends
    // A held acquisition lock gives THREADLOCK_FAIL, and the API lock taken on entry is released
    // again on that failure path.
    EXPECT_EQ(TS770_SetSyncDiv(kDev, 2), TS770_ERROR_THREADLOCK_FAIL);
    EXPECT_EQ(TS770_SetMeasControl(kDev, 1, 1, 1), TS770_ERROR_THREADLOCK_FAIL);
    EXPECT_EQ(Record().apiLock.load(), 0);
    Record().acqLock.store(0);
}

}  // namespace
