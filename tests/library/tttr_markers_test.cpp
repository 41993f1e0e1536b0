// Marker inputs and overflow compression: the marker word's bytes, the argument and mode
// refusals, and values kept only after the instrument acknowledged them.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "registers.h"
#include "ts770lib.h"
#include "tttr_fixture.h"

namespace {

// The marker tests share TttrFixture's device 0, initialised in T2 with the event filter
// available.
class MarkerTest : public TttrFixture {};

// A case sets the kept enables, edges and hold-off, makes one setter call, and gives the four
// bytes sent to the marker register and the values kept afterwards. Byte 0 is the hold-off, the
// low nibble of byte 1 the enables, and its high nibble the edges.
struct MarkerWordCase {
    const char* name;
    uint8_t enables, edges;  // kept before the call
    uint16_t holdoff;
    std::function<int()> call;
    uint8_t bytes[4];  // the word sent (previous word's bytes 2-3 are 0xCD 0xAB)
    uint16_t keptHoldoff;
    uint8_t keptEdges, keptEnables;
};

class MarkerWordBytes : public MarkerTest, public ::testing::WithParamInterface<MarkerWordCase> {};

// Each case checks three things: exactly one marker write with the expected bytes, the kept state
// updated, and the simulated instrument decoding the same fields from that word.
TEST_P(MarkerWordBytes, SentAndKept) {
    const MarkerWordCase& c = GetParam();
    Record().regs.marker = 0xABCD1234u;  // bytes 2-3 carry over, bytes 0-1 are rebuilt
    Record().state.markerEnables = c.enables;
    Record().state.markerEdges = c.edges;
    Record().state.markerHoldoff = c.holdoff;
    ASSERT_EQ(TS770_ERROR_NONE, c.call());
    const auto writes = inst.Writes(reg::kMarker);
    ASSERT_EQ(1u, writes.size());
    EXPECT_EQ(std::vector<uint8_t>(c.bytes, c.bytes + 4), writes[0]);
    EXPECT_EQ(c.keptHoldoff, Record().state.markerHoldoff);
    EXPECT_EQ(c.keptEdges, Record().state.markerEdges);
    EXPECT_EQ(c.keptEnables, Record().state.markerEnables);
    // The instrument read the same word: hold-off, enables, edges.
    const sim::TttrSettings s = control->Snapshot();
    // The instrument reads the hold-off from byte 0, the enables from bits 0-3 of byte 1 and the
    // edges from bits 4-7.
    EXPECT_EQ(c.bytes[0], s.markerHoldoff);
    EXPECT_EQ(c.bytes[1] & 0xF, s.markerEnables);
    EXPECT_EQ(c.bytes[1] >> 4, s.markerEdges);
}

// The first setter argument after the device maps to bit 0 and the fourth to bit 3. Edges
// (1,0,0,1) give 0x9, and with enables 0xF byte 1 is 0x9F. The hold-off is kept in hundreds,
// truncated: 25500 gives 255 (0xFF), 199 gives 1, and 99 gives 0, which replaces the kept 200. The
// unchanged fields come from the kept state, so enables 0x3 with edges 0x0 give byte 1 = 0x03.
INSTANTIATE_TEST_SUITE_P(
    Table, MarkerWordBytes,
    ::testing::Values(MarkerWordCase{"EdgesRisingFallingFallingRising",
                                     0xF,
                                     0xF,
                                     0,
                                     [] { return TS770_SetMarkerEdges(0, 1, 0, 0, 1); },
                                     {0x00, 0x9F, 0xCD, 0xAB},
                                     0,
                                     0x9,
                                     0xF},
                      MarkerWordCase{"EdgesAllFallingKeepHoldoff",
                                     0x3,
                                     0xF,
                                     42,
                                     [] { return TS770_SetMarkerEdges(0, 0, 0, 0, 0); },
                                     {42, 0x03, 0xCD, 0xAB},
                                     42,
                                     0x0,
                                     0x3},
                      MarkerWordCase{"EnableFirstAndThird",
                                     0xF,
                                     0xF,
                                     0,
                                     [] { return TS770_SetMarkerEnable(0, 1, 0, 1, 0); },
                                     {0x00, 0xF5, 0xCD, 0xAB},
                                     0,
                                     0xF,
                                     0x5},
                      MarkerWordCase{"EnableNoneKeepEdges",
                                     0xF,
                                     0x6,
                                     7,
                                     [] { return TS770_SetMarkerEnable(0, 0, 0, 0, 0); },
                                     {7, 0x60, 0xCD, 0xAB},
                                     7,
                                     0x6,
                                     0x0},
                      MarkerWordCase{"HoldoffMaximum",
                                     0xF,
                                     0xF,
                                     0,
                                     [] { return TS770_SetMarkerHoldoffTime(0, 25500); },
                                     {0xFF, 0xFF, 0xCD, 0xAB},
                                     255,
                                     0xF,
                                     0xF},
                      MarkerWordCase{"HoldoffTruncated",
                                     0x1,
                                     0x8,
                                     0,
                                     [] { return TS770_SetMarkerHoldoffTime(0, 199); },
                                     {0x01, 0x81, 0xCD, 0xAB},
                                     1,
                                     0x8,
                                     0x1},
                      MarkerWordCase{"HoldoffZero",
                                     0xF,
                                     0xF,
                                     200,
                                     [] { return TS770_SetMarkerHoldoffTime(0, 99); },
                                     {0x00, 0xFF, 0xCD, 0xAB},
                                     0,
                                     0xF,
                                     0xF}),
    [](const auto& info) { return std::string(info.param.name); });

// A case gives a refused call, its error code and the function name that the record must name.
struct RefusalCase {
    const char* name;
    std::function<int()> call;
    int code;
    const char* function;
};

class MarkerRefusals : public MarkerTest, public ::testing::WithParamInterface<RefusalCase> {};

// A hold-off of 3 is seeded so that a refused call which still touched the kept state would show.
// After a refusal, neither register is written, and the last error stored is the same text
// TS770_GetErrorString gives for the code.
TEST_P(MarkerRefusals, RefusedRecordedNothingSent) {
    const RefusalCase& c = GetParam();
    Record().state.markerHoldoff = 3;
    EXPECT_EQ(c.code, c.call());
    EXPECT_TRUE(inst.Writes(reg::kMarker).empty());
    EXPECT_TRUE(inst.Writes(reg::kOflCompression).empty());
    EXPECT_EQ(3, Record().state.markerHoldoff);
    EXPECT_EQ(c.function, LastFunction());
    char name[40];
    TS770_GetErrorString(name, c.code);
    EXPECT_EQ(std::string(name), LastError());
}

// The argument number counts the device as argument 1, and only 0 and 1 are valid edge or enable
// values. In (0, 1, 1, -1, 2), -1 is argument 4 and is reported before the 2 in argument 5. The
// hold-off accepts 0 to 25500 and the overflow hold time 0 to 255.
INSTANTIATE_TEST_SUITE_P(
    Arguments, MarkerRefusals,
    ::testing::Values(
        RefusalCase{"HoldoffAboveMax", [] { return TS770_SetMarkerHoldoffTime(0, 25501); },
                    TS770_ERROR_INVALID_ARGUMENT_2, "TS770_SetMarkerHoldoffTime"},
        RefusalCase{"HoldoffNegative", [] { return TS770_SetMarkerHoldoffTime(0, -1); },
                    TS770_ERROR_INVALID_ARGUMENT_2, "TS770_SetMarkerHoldoffTime"},
        RefusalCase{"EdgeOneIsTwo", [] { return TS770_SetMarkerEdges(0, 2, 0, 0, 0); },
                    TS770_ERROR_INVALID_ARGUMENT_2, "TS770_SetMarkerEdges"},
        RefusalCase{"EdgeThreeNegative", [] { return TS770_SetMarkerEdges(0, 1, 1, -1, 2); },
                    TS770_ERROR_INVALID_ARGUMENT_4, "TS770_SetMarkerEdges"},
        RefusalCase{"EnableFour", [] { return TS770_SetMarkerEnable(0, 0, 1, 0, 5); },
                    TS770_ERROR_INVALID_ARGUMENT_5, "TS770_SetMarkerEnable"},
        RefusalCase{"EnableTwo", [] { return TS770_SetMarkerEnable(0, 1, 3, 0, 0); },
                    TS770_ERROR_INVALID_ARGUMENT_3, "TS770_SetMarkerEnable"},
        RefusalCase{"HoldTimeAbove255", [] { return TS770_SetOflCompression(0, 256); },
                    TS770_ERROR_INVALID_ARGUMENT_2, "TS770_SetOflCompression"},
        RefusalCase{"HoldTimeNegative", [] { return TS770_SetOflCompression(0, -1); },
                    TS770_ERROR_INVALID_ARGUMENT_2, "TS770_SetOflCompression"}),
    [](const auto& info) { return std::string(info.param.name); });

// With the head guard word cleared, arguments out of range are still reported as argument errors.
// Only calls with valid arguments reach the guard check and get TS770_ERROR_INVALID_MEMORY.
TEST_F(MarkerTest, ArgumentsAreCheckedBeforeTheGuardWords) {
    Record().headGuard = 0;
    EXPECT_EQ(TS770_ERROR_INVALID_ARGUMENT_2, TS770_SetMarkerHoldoffTime(kDev, 30000));
    EXPECT_EQ(TS770_ERROR_INVALID_ARGUMENT_5, TS770_SetMarkerEdges(kDev, 0, 0, 0, 2));
    EXPECT_EQ(TS770_ERROR_INVALID_MEMORY, TS770_SetMarkerEnable(kDev, 1, 1, 1, 1));
    EXPECT_EQ(TS770_ERROR_INVALID_MEMORY, TS770_SetOflCompression(kDev, 3));
}

// Indices -1 and 8 are refused with argument 1, and no last error is recorded: the stored name
// stays "NONE".
TEST_F(MarkerTest, DeviceIndexOutOfRangeRecordsNothing) {
    for (int d : {-1, 8}) {
        EXPECT_EQ(TS770_ERROR_INVALID_ARGUMENT_1, TS770_SetMarkerEnable(d, 1, 1, 1, 1));
        EXPECT_EQ(TS770_ERROR_INVALID_ARGUMENT_1, TS770_SetOflCompression(d, 1));
    }
    EXPECT_EQ("NONE", LastError());
}

// All three marker setters answer TS770_ERROR_INVALID_MODE in histogramming mode and send nothing.
TEST_F(MarkerTest, MarkerSettersRefusedInHistogrammingMode) {
    MarkInitialised(MODE_HIST);
    EXPECT_EQ(TS770_ERROR_INVALID_MODE, TS770_SetMarkerEnable(kDev, 1, 1, 1, 1));
    EXPECT_EQ(TS770_ERROR_INVALID_MODE, TS770_SetMarkerEdges(kDev, 1, 1, 1, 1));
    EXPECT_EQ(TS770_ERROR_INVALID_MODE, TS770_SetMarkerHoldoffTime(kDev, 100));
    EXPECT_TRUE(inst.Writes(reg::kMarker).empty());
    // Overflow compression works in every mode.
    EXPECT_EQ(TS770_ERROR_NONE, TS770_SetOflCompression(kDev, 0));
}

// In T3 the marker setters work, and enables (0,0,0,1) set bit 3 only, giving 0x8.
TEST_F(MarkerTest, MarkerSettersWorkInT3) {
    MarkInitialised(MODE_T3);
    EXPECT_EQ(TS770_ERROR_NONE, TS770_SetMarkerEnable(kDev, 0, 0, 0, 1));
    EXPECT_EQ(0x8, control->Snapshot().markerEnables);
}

// With the initialised flag cleared, both the marker and the overflow compression setters refuse
// before anything else.
TEST_F(MarkerTest, NotInitialisedIsRefused) {
    Record().initialised = 0;
    EXPECT_EQ(TS770_ERROR_NOT_INITIALIZED, TS770_SetMarkerEdges(kDev, 1, 1, 1, 1));
    EXPECT_EQ(TS770_ERROR_NOT_INITIALIZED, TS770_SetOflCompression(kDev, 1));
}

// A command the instrument did not take leaves every kept value as it was.
struct AckFailureCase {
    const char* name;
    bool never;  // no acknowledgement at all, else an error result
    int code;
};

class MarkerAckFailure : public MarkerTest, public ::testing::WithParamInterface<AckFailureCase> {};

// Every kept value is seeded non-default first. The marker command then either never gets an
// acknowledgement, giving TS770_ERROR_MB_ACK_TIMEOUT, or gets the result 0x21, giving
// TS770_ERROR_MB_ACK_FAIL. Each of the three setters still writes its word, but none changes the
// kept values.
TEST_P(MarkerAckFailure, KeepsOldValues) {
    const AckFailureCase& c = GetParam();
    Record().state.markerEnables = 0xF;
    Record().state.markerEdges = 0xF;
    Record().state.markerHoldoff = 5;
    if (c.never) {
        inst.SetCommandAckAfterPolls(reg::kMarker, sim::kNeverAck);
    } else {
        inst.SetCommandResult(reg::kMarker, 0x21);
    }
    EXPECT_EQ(c.code, TS770_SetMarkerEnable(kDev, 1, 0, 0, 0));
    EXPECT_EQ(c.code, TS770_SetMarkerEdges(kDev, 0, 0, 0, 0));
    EXPECT_EQ(c.code, TS770_SetMarkerHoldoffTime(kDev, 1000));
    EXPECT_EQ(0xF, Record().state.markerEnables);
    EXPECT_EQ(0xF, Record().state.markerEdges);
    EXPECT_EQ(5, Record().state.markerHoldoff);
    EXPECT_EQ(3u, inst.Writes(reg::kMarker).size());  // each was sent
    // Once the instrument answers again, the new value is kept.
    inst.SetCommandAckAfterPolls(reg::kMarker, 1);
    // The stored result is cleared too, or the next command would get 0x21 again despite the
    // prompt acknowledgement.
    inst.ClearCommandResults();
    EXPECT_EQ(TS770_ERROR_NONE, TS770_SetMarkerEnable(kDev, 1, 0, 0, 0));
    EXPECT_EQ(0x1, Record().state.markerEnables);
    // Both locks are free again after the failed commands, so failures do not leave a lock held.
    EXPECT_EQ(0, Record().acqLock.load());
    EXPECT_EQ(0, Record().apiLock.load());
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, MarkerAckFailure,
    ::testing::Values(AckFailureCase{"Timeout", true, TS770_ERROR_MB_ACK_TIMEOUT},
                      AckFailureCase{"ErrorResult", false, TS770_ERROR_MB_ACK_FAIL}),
    [](const auto& info) { return std::string(info.param.name); });

// Sleeps recorded earlier are cleared first, so only this command's waits are counted. The timeout
// comes after 50 reads at address 0x104, each wait 15 ms, with at least 49 waits between the
// reads.
TEST_F(MarkerTest, MarkerCommandWaitsFifteenMillisecondsFiftyTimes) {
    inst.SetCommandAckAfterPolls(reg::kMarker, sim::kNeverAck);
    ClearSleeps();
    EXPECT_EQ(TS770_ERROR_MB_ACK_TIMEOUT, TS770_SetMarkerHoldoffTime(kDev, 0));
    EXPECT_EQ(50, inst.AccessCount(0x104, sim::Access::Read));
    for (int ms : Sleeps()) EXPECT_EQ(15, ms);
    EXPECT_GE(SleepCount(), 49);
}

// With the acquisition lock held, both setters give TS770_ERROR_THREADLOCK_FAIL and write nothing.
TEST_F(MarkerTest, SettersTakeTheAcquisitionLock) {
    Record().acqLock.store(1);  // held by the histogramming thread
    EXPECT_EQ(TS770_ERROR_THREADLOCK_FAIL, TS770_SetMarkerEnable(kDev, 1, 1, 1, 1));
    EXPECT_EQ(TS770_ERROR_THREADLOCK_FAIL, TS770_SetOflCompression(kDev, 1));
    EXPECT_TRUE(inst.Writes(reg::kMarker).empty());
    EXPECT_TRUE(inst.Writes(reg::kOflCompression).empty());
    // The lock is released so the fixture's teardown starts from a free lock.
    Record().acqLock.store(0);
}

// The kept register holds 0xFFFFFF02, yet the words written are only 0xFF and 0x00, so its upper
// bytes are not sent. The setter goes straight to the register with no mailbox traffic, and the
// instrument ends with the last hold time, 0.
TEST_F(MarkerTest, OflCompressionWritesByteZeroWithoutMailbox) {
    Record().regs.oflCompression = 0xFFFFFF02u;
    ASSERT_EQ(TS770_ERROR_NONE, TS770_SetOflCompression(kDev, 255));
    ASSERT_EQ(TS770_ERROR_NONE, TS770_SetOflCompression(kDev, 0));
    EXPECT_EQ((std::vector<uint32_t>{0xFF, 0x00}), Words(reg::kOflCompression));
    EXPECT_EQ(0, inst.AccessCount(0x104, sim::Access::Write));  // no mailbox clear
    EXPECT_EQ(0, inst.AccessCount(0x104, sim::Access::Read));
    EXPECT_EQ(0, control->Snapshot().holdTimeMs);
}

// A failed register write is reported as TS770_ERROR_USB_VCMD_FAIL under this function's name, and
// the acquisition lock is released on that path as well.
TEST_F(MarkerTest, OflCompressionWriteFailure) {
    inst.FailAccess(reg::kOflCompression, sim::Access::Write);
    EXPECT_EQ(TS770_ERROR_USB_VCMD_FAIL, TS770_SetOflCompression(kDev, 10));
    EXPECT_EQ("TS770_ERROR_USB_VCMD_FAIL", LastError());
    EXPECT_EQ("TS770_SetOflCompression", LastFunction());
    EXPECT_EQ(0, Record().acqLock.load());
}

}  // namespace
