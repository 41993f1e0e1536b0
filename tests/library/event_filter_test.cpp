// The event filter setters: their command sequences for T2 and T3, the apply command
// that ends each of them (and is never sent after a failed command), the refusals in
// their order, the test mode and the rate reads.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "registers.h"
#include "ts770lib.h"
#include "tttr_fixture.h"

namespace {

// The word each setter writes last into the event filter register; the tests search for it to tell
// whether the staged commands were put in force.
constexpr uint32_t kApply = 0xF0000000u;

// Adds nothing to TttrFixture, so every test below uses that fixture's simulated instrument
// (inst), its controller view (control) and the device record (Record()).
class FilterTest : public TttrFixture {};

// One row of the sequence table: the mode to initialise in, the setter to call and the exact words
// it must write.
struct SequenceCase {
    const char* name;
    int mode;
    // Calls a setter on device 0 and returns its error code.
    std::function<int()> call;
    // The last entry is kApply in every row, which the test relies on when it compares back() with
    // the record.
    std::vector<uint32_t> words;  // written into 0x294, in order
};

// Runs CommandsThenApply once per SequenceCase row, each under the row's name.
class FilterSequences : public FilterTest, public ::testing::WithParamInterface<SequenceCase> {};

// Checks that the library's writes, the commands the controller received and the record all agree
// with the row.
TEST_P(FilterSequences, CommandsThenApply) {
    const SequenceCase& c = GetParam();
    MarkInitialised(c.mode);  // base resolution 5 ps
    // Without the feature flag the setters stop with TS770_ERROR_INVALID_OPTION before sending
    // anything, so it is forced on here.
    Record().state.eventFilterAvailable = 1;
    ASSERT_EQ(TS770_ERROR_NONE, c.call());
    // Comparing both lists against the same row shows that no word was dropped, added or reordered
    // between the library's writes and the controller's commands.
    EXPECT_EQ(c.words, Words(reg::kEventFilter));
    EXPECT_EQ(c.words, control->FilterCommands());
    // One setter call gives exactly one apply.
    EXPECT_EQ(1, control->Applies());
    // Each went through the mailbox: one clear per command.
    EXPECT_EQ(static_cast<int>(c.words.size()), inst.AccessCount(0x104, sim::Access::Write));
    // The record keeps the last word sent, and that word is kApply in every row.
    EXPECT_EQ(c.words.back(), Record().regs.eventFilter);
}

// With the 5 ps base, ParamsMatchOne's 1000 ps becomes range code 1000/5 = 200 = 0xC8 in the low
// bits of the 0x2 word. ParamsInverseMatchOne's 1004 ps also gives 0xC8 because the division drops
// the remainder. ParamsWidestRange's 0x7FFF*5+4 gives 0x7FFF, the largest code the 15-bit field
// holds. The two channel rows send the same 0x5 word, while the 0x4 word loses its low bits in T3.
INSTANTIATE_TEST_SUITE_P(
    Table, FilterSequences,
    ::testing::Values(SequenceCase{"ChannelsT2",
                                   MODE_T2,
                                   [] { return TS770_SetEventFilterChannels(0, 0x103, 0x101); },
                                   {0x40000003u, 0x50000013u, kApply}},
                      SequenceCase{"ChannelsT3DropsSync",
                                   MODE_T3,
                                   [] { return TS770_SetEventFilterChannels(0, 0x103, 0x101); },
                                   {0x40000000u, 0x50000013u, kApply}},
                      SequenceCase{"ChannelsT2PassSyncOnly",
                                   MODE_T2,
                                   [] { return TS770_SetEventFilterChannels(0, 0x00F, 0x100); },
                                   {0x40000002u, 0x5000000Fu, kApply}},
                      SequenceCase{"ParamsMatchOne",
                                   MODE_T2,
                                   [] { return TS770_SetEventFilterParams(0, 1000, 1, 0); },
                                   {0x200000C8u, 0x30000000u, kApply}},
                      SequenceCase{"ParamsInverseMatchOne",
                                   MODE_T3,
                                   [] { return TS770_SetEventFilterParams(0, 1004, 1, 1); },
                                   {0x200000C8u, 0x30000009u, kApply}},
                      SequenceCase{"ParamsMatchSix",
                                   MODE_T2,
                                   [] { return TS770_SetEventFilterParams(0, 0, 6, 0); },
                                   {0x20000000u, 0x30000005u, kApply}},
                      SequenceCase{
                          "ParamsWidestRange",
                          MODE_T3,
                          [] { return TS770_SetEventFilterParams(0, 0x7FFF * 5 + 4, 6, 1); },
                          {0x20007FFFu, 0x3000000Eu, kApply}},
                      SequenceCase{"EnableOn",
                                   MODE_T2,
                                   [] { return TS770_EnableEventFilter(0, 1); },
                                   {0x10000001u, kApply}},
                      SequenceCase{"EnableOff",
                                   MODE_T3,
                                   [] { return TS770_EnableEventFilter(0, 0); },
                                   {0x10000000u, kApply}}),
    [](const auto& info) { return std::string(info.param.name); });

// Every filter word before the apply leaves the filter the instrument runs untouched;
// the apply puts all of them in force at once.
TEST_F(FilterTest, NothingReachesTheInstrumentBeforeTheApply) {
    // The filter in force before any setter runs. It moves forward only when the apply word
    // passes, so it stays the reference for what must still be running.
    sim::FilterSettings inForce = control->Snapshot().filter;
    int wordsBeforeApply = 0;
    int changedBeforeApply = 0;
    // Runs on each write to the event filter register and rebuilds the 32-bit word from its four
    // bytes, least significant first.
    inst.OnWrite(reg::kEventFilter, [&](sim::Instrument&, uint16_t, const uint8_t* d, uint16_t) {
        // The bytes 00 00 00 F0, for example, give 0xF0000000, which is kApply.
        const uint32_t word = static_cast<uint32_t>(d[0] | d[1] << 8 | d[2] << 16) |
                              static_cast<uint32_t>(d[3]) << 24;
        // Read again at every write, so a non-apply word that changed the running filter would
        // show up as a difference.
        const sim::FilterSettings now = control->Snapshot().filter;
        // The apply word only moves the reference forward and is not counted.
        if (word == kApply) {
            inForce = now;
            return;
        }
        ++wordsBeforeApply;
        // All six settings are compared, so a staged change to any one of them counts.
        if (now.enabled != inForce.enabled || now.timeRange != inForce.timeRange ||
            now.matchValue != inForce.matchValue || now.inverse != inForce.inverse ||
            now.useMask != inForce.useMask || now.passMask != inForce.passMask) {
            ++changedBeforeApply;
        }
    });
    // 2000 ps over the 5 ps base is range code 400. Match value 3 is stored as 2, and the two
    // words sent before the apply are counted here.
    ASSERT_EQ(TS770_ERROR_NONE, TS770_SetEventFilterParams(kDev, 2000, 3, 0));
    EXPECT_EQ(2, wordsBeforeApply);
    EXPECT_EQ(0, changedBeforeApply);
    sim::FilterSettings f = control->Snapshot().filter;
    EXPECT_EQ(400u, f.timeRange);
    EXPECT_EQ(2, f.matchValue);

    // Kept so the next step can show that setting the channels leaves the range from the
    // parameters untouched.
    const sim::FilterSettings afterParams = f;
    ASSERT_EQ(TS770_ERROR_NONE, TS770_SetEventFilterChannels(kDev, 0x003, 0x100));
    f = control->Snapshot().filter;
    EXPECT_EQ(0x003u, f.useMask);
    EXPECT_EQ(0x100u, f.passMask);
    EXPECT_EQ(afterParams.timeRange, f.timeRange);

    // Enabling keeps the range and the inverse flag set by the earlier setters.
    ASSERT_EQ(TS770_ERROR_NONE, TS770_EnableEventFilter(kDev, 1));
    f = control->Snapshot().filter;
    EXPECT_TRUE(f.enabled);
    EXPECT_EQ(400u, f.timeRange);
    EXPECT_FALSE(f.inverse);
    // Two words come from the parameters, two from the channels and one from the enable.
    EXPECT_EQ(5, wordsBeforeApply);
    EXPECT_EQ(0, changedBeforeApply);
    EXPECT_EQ(3, control->Applies());  // one apply per setter
}

// The second command fails: the first stays sent but is never applied.
struct SecondFailsCase {
    // Row name, used as the test name.
    const char* name;
    int mode;
    bool writeFails;  // the register write fails, else the instrument answers an error
    std::function<int()> call;
    // The error code the setter must return.
    int code;
};

// Runs NoApply once per SecondFailsCase row.
class FilterSecondCommandFails : public FilterTest,
                                 public ::testing::WithParamInterface<SecondFailsCase> {};

// Makes the second command of a two-command setter fail and checks that no apply follows.
TEST_P(FilterSecondCommandFails, NoApply) {
    const SecondFailsCase& c = GetParam();
    MarkInitialised(c.mode);
    Record().state.eventFilterAvailable = 1;
    int n = 0;  // commands seen by the refusing handler
    if (c.writeFails) {
        inst.FailAccess(reg::kEventFilter, sim::Access::Write, 2);
    } else {
        // Answers 0 to the first command and 0x31 to the second. The library reports that answer
        // as TS770_ERROR_MB_ACK_FAIL (see the table).
        inst.OnCommand(reg::kEventFilter, [&n](sim::Instrument&, uint16_t, const uint8_t*,
                                               uint16_t) { return ++n == 2 ? 0x31u : 0u; });
    }
    EXPECT_EQ(c.code, c.call());
    const std::vector<uint32_t> words = Words(reg::kEventFilter);
    // The first word must have gone out, and the setter stops at the failure, so there is nothing
    // past the second.
    ASSERT_FALSE(words.empty());
    EXPECT_LE(words.size(), 2u);
    for (uint32_t w : words) EXPECT_NE(kApply, w);
    EXPECT_EQ(0, control->Applies());
    // Only the first 20 characters are compared, which is exactly "TS770_SetEventFilter", so one
    // check fits both the Params and the Channels setter.
    EXPECT_EQ("TS770_SetEventFilter", LastFunction().substr(0, 20));
}

// A failed register write maps to TS770_ERROR_USB_VCMD_FAIL and an instrument refusal to
// TS770_ERROR_MB_ACK_FAIL; each setter is tried with one kind of failure in each mode.
INSTANTIATE_TEST_SUITE_P(
    Table, FilterSecondCommandFails,
    ::testing::Values(SecondFailsCase{"ParamsT2WriteFails", MODE_T2, true,
                                      [] { return TS770_SetEventFilterParams(0, 500, 2, 0); },
                                      TS770_ERROR_USB_VCMD_FAIL},
                      SecondFailsCase{"ParamsT3Refused", MODE_T3, false,
                                      [] { return TS770_SetEventFilterParams(0, 500, 2, 0); },
                                      TS770_ERROR_MB_ACK_FAIL},
                      SecondFailsCase{"ChannelsT2Refused", MODE_T2, false,
                                      [] { return TS770_SetEventFilterChannels(0, 3, 3); },
                                      TS770_ERROR_MB_ACK_FAIL},
                      SecondFailsCase{"ChannelsT3WriteFails", MODE_T3, true,
                                      [] { return TS770_SetEventFilterChannels(0, 3, 3); },
                                      TS770_ERROR_USB_VCMD_FAIL}),
    [](const auto& info) { return std::string(info.param.name); });

// The enable setter sends a single command, so when it fails only that word remains and no apply
// follows.
TEST_F(FilterTest, EnableWhoseCommandFailsSendsNoApply) {
    inst.SetCommandResult(reg::kEventFilter, 0x31);
    EXPECT_EQ(TS770_ERROR_MB_ACK_FAIL, TS770_EnableEventFilter(kDev, 1));
    EXPECT_EQ(std::vector<uint32_t>{0x10000001u}, Words(reg::kEventFilter));
}

// One argument refusal: the call and the code it must return.
struct FilterRefusalCase {
    const char* name;
    std::function<int()> call;
    int code;
};

// Runs NothingSent once per FilterRefusalCase row.
class FilterRefusals : public FilterTest, public ::testing::WithParamInterface<FilterRefusalCase> {};

// A refused argument writes neither filter register, and the error name the library records is the
// one TS770_GetErrorString gives for the code.
TEST_P(FilterRefusals, NothingSent) {
    const FilterRefusalCase& c = GetParam();
    EXPECT_EQ(c.code, c.call());
    EXPECT_TRUE(inst.Writes(reg::kEventFilter).empty());
    EXPECT_TRUE(inst.Writes(reg::kFilterTestMode).empty());
    char name[40];
    TS770_GetErrorString(name, c.code);
    EXPECT_EQ(std::string(name), LastError());
}

// Argument numbers count the device index as 1, so the first value after it is argument 2. 32768*5
// is the first code past 0x7FFF. Match values outside 1..6 and flags other than 0/1 are refused.
// The use mask 0x110 is refused, while 0x103 and 0x00F pass in the sequence table.
INSTANTIATE_TEST_SUITE_P(
    Arguments, FilterRefusals,
    ::testing::Values(
        // The code of the range must fit the command's 15-bit field (5 ps base).
        FilterRefusalCase{"RangeCodeBeyond15Bits",
                    [] { return TS770_SetEventFilterParams(0, 32768 * 5, 1, 0); },
                    TS770_ERROR_INVALID_ARGUMENT_2},
        FilterRefusalCase{"RangeCodeAtLimit160000",
                    [] { return TS770_SetEventFilterParams(0, 160000 * 5, 1, 0); },
                    TS770_ERROR_INVALID_ARGUMENT_2},
        FilterRefusalCase{"RangeNegative", [] { return TS770_SetEventFilterParams(0, -5, 1, 0); },
                    TS770_ERROR_INVALID_ARGUMENT_2},
        FilterRefusalCase{"MatchZero", [] { return TS770_SetEventFilterParams(0, 100, 0, 0); },
                    TS770_ERROR_INVALID_ARGUMENT_3},
        FilterRefusalCase{"MatchSeven", [] { return TS770_SetEventFilterParams(0, 100, 7, 1); },
                    TS770_ERROR_INVALID_ARGUMENT_3},
        FilterRefusalCase{"InverseTwo", [] { return TS770_SetEventFilterParams(0, 100, 2, 2); },
                    TS770_ERROR_INVALID_ARGUMENT_4},
        FilterRefusalCase{"UseMaskAbove", [] { return TS770_SetEventFilterChannels(0, 0x110, 0); },
                    TS770_ERROR_INVALID_ARGUMENT_2},
        FilterRefusalCase{"PassMaskNegative", [] { return TS770_SetEventFilterChannels(0, 0, -1); },
                    TS770_ERROR_INVALID_ARGUMENT_3},
        FilterRefusalCase{"EnableTwo", [] { return TS770_EnableEventFilter(0, 2); },
                    TS770_ERROR_INVALID_ARGUMENT_2},
        FilterRefusalCase{"TestModeNegative", [] { return TS770_SetFilterTestMode(0, -1); },
                    TS770_ERROR_INVALID_ARGUMENT_2}),
    [](const auto& info) { return std::string(info.param.name); });

// With the feature missing, even a histogramming mode and all-invalid arguments give
// TS770_ERROR_INVALID_OPTION, so the feature check runs before the mode and range checks.
TEST_F(FilterTest, FeatureMissingComesBeforeModeAndArguments) {
    MarkInitialised(MODE_HIST);
    Record().state.eventFilterAvailable = 0;
    EXPECT_EQ(TS770_ERROR_INVALID_OPTION, TS770_SetEventFilterParams(kDev, -1, 0, 9));
    EXPECT_EQ(TS770_ERROR_INVALID_OPTION, TS770_SetEventFilterChannels(kDev, -1, -1));
    EXPECT_EQ(TS770_ERROR_INVALID_OPTION, TS770_EnableEventFilter(kDev, 1));
    EXPECT_EQ(TS770_ERROR_INVALID_OPTION, TS770_SetFilterTestMode(kDev, 0));
    // Except the 0/1 checks, which come before the guard words.
    EXPECT_EQ(TS770_ERROR_INVALID_ARGUMENT_2, TS770_EnableEventFilter(kDev, 3));
    EXPECT_EQ(TS770_ERROR_INVALID_ARGUMENT_2, TS770_SetFilterTestMode(kDev, 2));
    // Breaking the head guard shows the order. An enable value of 3 still gets argument 2, but a
    // valid value reaches the guard check and gets TS770_ERROR_INVALID_MEMORY.
    Record().headGuard = 0;
    EXPECT_EQ(TS770_ERROR_INVALID_ARGUMENT_2, TS770_EnableEventFilter(kDev, 3));
    EXPECT_EQ(TS770_ERROR_INVALID_MEMORY, TS770_EnableEventFilter(kDev, 1));
}

// In histogramming mode even a negative range gives TS770_ERROR_INVALID_MODE, so the mode check
// runs before the argument checks for every setter, the test mode included.
TEST_F(FilterTest, HistogrammingModeIsRefusedBeforeArguments) {
    MarkInitialised(MODE_HIST);
    EXPECT_EQ(TS770_ERROR_INVALID_MODE, TS770_SetEventFilterParams(kDev, -1, 1, 0));
    EXPECT_EQ(TS770_ERROR_INVALID_MODE, TS770_SetEventFilterChannels(kDev, 1, 1));
    EXPECT_EQ(TS770_ERROR_INVALID_MODE, TS770_EnableEventFilter(kDev, 1));
    EXPECT_EQ(TS770_ERROR_INVALID_MODE, TS770_SetFilterTestMode(kDev, 1));
    EXPECT_TRUE(inst.Writes(reg::kEventFilter).empty());
}

// An acquisition lock that is already held does not stop these setters. It is put back to 0
// afterwards.
TEST_F(FilterTest, FilterSettersTakeNoAcquisitionLock) {
    Record().acqLock.store(1);
    EXPECT_EQ(TS770_ERROR_NONE, TS770_EnableEventFilter(kDev, 1));
    EXPECT_EQ(TS770_ERROR_NONE, TS770_SetFilterTestMode(kDev, 1));
    Record().acqLock.store(0);
}

// Among the states tried, the test mode is refused only while the device is started.
TEST_F(FilterTest, TestModeRefusedWhileStarted) {
    Record().state.deviceState = STATE_STARTED;
    EXPECT_EQ(TS770_ERROR_STATUS_FAIL, TS770_SetFilterTestMode(kDev, 1));
    EXPECT_EQ("TS770_ERROR_STATUS_FAIL", LastError());
    EXPECT_EQ("TS770_SetFilterTestMode", LastFunction());
    EXPECT_TRUE(inst.Writes(reg::kFilterTestMode).empty());
    // Sends 1, 1 and then 0 (in STOPPED), so the last word switches the test mode off, which the
    // snapshot shows.
    for (int state : {STATE_INITDONE, STATE_STARTING, STATE_STOPPED}) {
        Record().state.deviceState = state;
        EXPECT_EQ(TS770_ERROR_NONE, TS770_SetFilterTestMode(kDev, state == STATE_STOPPED ? 0 : 1));
    }
    EXPECT_EQ((std::vector<uint32_t>{1, 1, 0}), Words(reg::kFilterTestMode));
    EXPECT_FALSE(control->Snapshot().testMode);
}

// The parameter picks the output rates when true and the input rates when false.
class FilterRates : public FilterTest, public ::testing::WithParamInterface<bool> {};

// Checks that the counts reported over 100 ms are scaled to per-second rates and that one register
// read brings them in.
TEST_P(FilterRates, ReadAndScaled) {
    const bool output = GetParam();
    MarkInitialised(MODE_HIST);  // the rates need no time-tagged mode
    Record().state.eventFilterAvailable = 1;
    sim::FilterCounts counts;
    // Slot 0 holds the sync count and slots 1 and 2 the channels. 1000 counts in 100 ms read back
    // as 10000 per second.
    counts.in[0] = 1000, counts.in[1] = 200, counts.in[2] = 30;
    counts.out[0] = 500, counts.out[1] = 20, counts.out[2] = 3;
    counts.countedNs = 1e8;  // per 100 ms
    control->ReportCounts(counts);
    // Preset to -1 so the test can see the values are written.
    int sync = -1, rates[2] = {-1, -1};
    // Both read functions take the same arguments, so one pointer serves either case.
    const auto read = output ? TS770_GetFilterOutputRates : TS770_GetFilterInputRates;
    ASSERT_EQ(TS770_ERROR_NONE, read(kDev, &sync, rates));
    const uint64_t* expected = output ? counts.out : counts.in;
    EXPECT_EQ(static_cast<int>(expected[0] * 10), sync);
    EXPECT_EQ(static_cast<int>(expected[1] * 10), rates[0]);
    EXPECT_EQ(static_cast<int>(expected[2] * 10), rates[1]);
    const uint16_t address = output ? reg::kFilterOutRates : reg::kFilterInRates;
    auto calls = adapter.RegisterCalls(address, true);
    ASSERT_EQ(1u, calls.size());
    // Three 4-byte words: sync and two channels.
    EXPECT_EQ(12u, calls[0].bytes.size());
    // One channel: two words read, one rate written.
    Record().state.inputChannels = 1;
    // A sentinel that must survive, which proves the second rate slot is not written when there is
    // one channel.
    rates[1] = -7;
    ASSERT_EQ(TS770_ERROR_NONE, read(kDev, &sync, rates));
    calls = adapter.RegisterCalls(address, true);
    EXPECT_EQ(8u, calls.back().bytes.size());
    EXPECT_EQ(-7, rates[1]);
}

// Runs ReadAndScaled for both input and output rates.
INSTANTIATE_TEST_SUITE_P(InputOutput, FilterRates, ::testing::Bool());

// Null sync gives argument 2, null rates argument 3, a missing feature INVALID_OPTION and a failed
// register read USB_VCMD_FAIL. A held acquisition lock does not block the read.
TEST_F(FilterTest, RateRefusals) {
    int sync = 0, rates[2];
    EXPECT_EQ(TS770_ERROR_INVALID_ARGUMENT_2, TS770_GetFilterInputRates(kDev, nullptr, rates));
    EXPECT_EQ(TS770_ERROR_INVALID_ARGUMENT_3, TS770_GetFilterOutputRates(kDev, &sync, nullptr));
    EXPECT_EQ("TS770_GetFilterOutputRates", LastFunction());
    Record().state.eventFilterAvailable = 0;
    EXPECT_EQ(TS770_ERROR_INVALID_OPTION, TS770_GetFilterInputRates(kDev, &sync, rates));
    Record().state.eventFilterAvailable = 1;
    inst.FailAccess(reg::kFilterInRates, sim::Access::Read);
    EXPECT_EQ(TS770_ERROR_USB_VCMD_FAIL, TS770_GetFilterInputRates(kDev, &sync, rates));
    Record().acqLock.store(1);  // not taken
    EXPECT_EQ(TS770_ERROR_NONE, TS770_GetFilterInputRates(kDev, &sync, rates));
    Record().acqLock.store(0);
}

}  // namespace
