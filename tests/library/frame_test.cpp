// The call frame: check order, locks, error recording.
#include "frame.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "device_fixture.h"
#include "error_table.h"
#include "sample_setter.h"
#include "ts770lib.h"

namespace {

// What a case breaks before the call. Several at once show which check comes first.
enum Break : unsigned {
    // Flags combine by OR. Apply breaks each one before the call.
    kNone = 0,
    kGuard = 1,
    kApiLockHeld = 2,
    kClosed = 4,
    kNotInitialised = 8,
    kWrongMode = 16,
    kAcqLockHeld = 32,
};

// One row of the check-order table.
struct OrderCase {
    const char* name;
    unsigned breaks;
    // Device index passed to SampleSetter.
    int devidx;
    // Divider value. 2 and 8 are accepted, while 0 and 9 are refused.
    int div;
    // Passes nullptr for the output of the previous value.
    bool nullOut;
    int expected;
    bool recorded;  // error name and function name written into the record
};

// Each row's expected code comes from the first check that fails, in this order: index, arguments,
// guards, API lock, open, initialised, mode, acquisition lock. A bad index and a held API lock
// record nothing.
const OrderCase kOrderCases[] = {
    {"Success", kNone, 0, 2, false, TS770_ERROR_NONE, false},
    {"IndexEight", kNone, 8, 2, false, TS770_ERROR_INVALID_ARGUMENT_1, false},
    {"IndexMinusOne", kNone, -1, 2, false, TS770_ERROR_INVALID_ARGUMENT_1, false},
    {"IndexBeforeArguments", kGuard, 8, 99, true, TS770_ERROR_INVALID_ARGUMENT_1, false},
    {"ValueArgument", kNone, 0, 9, false, TS770_ERROR_INVALID_ARGUMENT_2, true},
    {"ArgumentsInOrder", kNone, 0, 0, true, TS770_ERROR_INVALID_ARGUMENT_2, true},
    {"OutputPointer", kNone, 0, 2, true, TS770_ERROR_INVALID_ARGUMENT_3, true},
    {"ArgumentsBeforeGuards", kGuard | kApiLockHeld, 0, 0, false, TS770_ERROR_INVALID_ARGUMENT_2,
     true},
    {"Guards", kGuard, 0, 2, false, TS770_ERROR_INVALID_MEMORY, true},
    {"GuardsBeforeLock", kGuard | kApiLockHeld, 0, 2, false, TS770_ERROR_INVALID_MEMORY, true},
    {"ApiLock", kApiLockHeld, 0, 2, false, TS770_ERROR_DEVICE_LOCKED, false},
    {"LockBeforeOpen", kApiLockHeld | kClosed, 0, 2, false, TS770_ERROR_DEVICE_LOCKED, false},
    {"NotOpen", kClosed, 0, 2, false, TS770_ERROR_DEVICE_NOT_OPEN, true},
    {"OpenBeforeInitialised", kClosed | kNotInitialised, 0, 2, false, TS770_ERROR_DEVICE_NOT_OPEN,
     true},
    {"NotInitialised", kNotInitialised, 0, 2, false, TS770_ERROR_NOT_INITIALIZED, true},
    {"InitialisedBeforeMode", kNotInitialised | kWrongMode, 0, 2, false,
     TS770_ERROR_NOT_INITIALIZED, true},
    {"Mode", kWrongMode, 0, 2, false, TS770_ERROR_INVALID_MODE, true},
    {"ModeBeforeAcquisitionLock", kWrongMode | kAcqLockHeld, 0, 2, false, TS770_ERROR_INVALID_MODE,
     true},
    {"AcquisitionLock", kAcqLockHeld, 0, 2, false, TS770_ERROR_THREADLOCK_FAIL, true},
};

// Opens the device in histogramming mode with divider 1, so that success shows as a change from 1
// to 2.
class CheckOrderTest : public DeviceFixture, public ::testing::WithParamInterface<OrderCase> {
  protected:
    void SetUp() override {
        DeviceFixture::SetUp();
        OpenDevice();
        MarkInitialised(MODE_HIST);
        Record().state.syncDivider = 1;
    }
    // Breaks the preconditions named in the mask.
    void Apply(unsigned breaks) {
        if (breaks & kGuard) Record().tailGuard = 0;
        if (breaks & kApiLockHeld) Record().apiLock.store(1);
        if (breaks & kClosed) adapter.Close(kDev);
        if (breaks & kNotInitialised) Record().initialised = 0;
        if (breaks & kWrongMode) Record().state.mode = MODE_T2;
        if (breaks & kAcqLockHeld) Record().acqLock.store(1);
    }
};

TEST_P(CheckOrderTest, FirstFailingStepDecides) {
    const OrderCase& c = GetParam();
    Apply(c.breaks);
    // Preset to -1 so the test can see the old divider being written.
    int previous = -1;
    int rc = SampleSetter(c.devidx, c.div, c.nullOut ? nullptr : &previous);
    EXPECT_EQ(rc, c.expected);

    const StateBlock& s = Record().state;
    if (c.recorded) {
        char name[40];
        LookupErrorName(name, c.expected);
        EXPECT_STREQ(s.lastErrorName, name);
        EXPECT_STREQ(s.lastFunctionName, "SampleSetter");
    } else {
        EXPECT_STREQ(s.lastErrorName, "NONE");
        EXPECT_STREQ(s.lastFunctionName, "");
    }
    // Whatever happened, the call gave back what it took and left what it did not take.
    EXPECT_EQ(Record().apiLock.load(), (c.breaks & kApiLockHeld) ? 1 : 0);
    EXPECT_EQ(Record().acqLock.load(), (c.breaks & kAcqLockHeld) ? 1 : 0);
    // Only success changes the setting and reaches the instrument.
    if (c.expected == TS770_ERROR_NONE) {
        // Receives the divider as it was before the call.
        EXPECT_EQ(previous, 1);
        EXPECT_EQ(s.syncDivider, 2);
        // Success sends exactly one write to 0x214.
        EXPECT_EQ(inst.Writes(0x214).size(), 1u);
    } else {
        EXPECT_EQ(s.syncDivider, 1);
        EXPECT_TRUE(inst.Writes(0x214).empty());
    }
}

// Runs FirstFailingStepDecides once per kOrderCases row, each under the row's name.
INSTANTIATE_TEST_SUITE_P(Steps, CheckOrderTest, ::testing::ValuesIn(kOrderCases),
                         [](const ::testing::TestParamInfo<OrderCase>& info) {
                             return std::string(info.param.name);
                         });

// Opens the device in histogramming mode for the tests below.
class FrameTest : public DeviceFixture {
  protected:
    void SetUp() override {
        DeviceFixture::SetUp();
        OpenDevice();
        MarkInitialised(MODE_HIST);
    }
};

// Indices 8, -1 and INT32_MIN are refused before any record is written and before any query
// whether a slot is open.
TEST_F(FrameTest, BadIndexTouchesNoRecord) {
    for (int d = 0; d < MAXDEVNUM; ++d) {
        std::snprintf(Record(d).state.lastErrorName, kTextFieldSize, "before%d", d);
    }
    int previous = 0;
    EXPECT_EQ(SampleSetter(8, 0, &previous), TS770_ERROR_INVALID_ARGUMENT_1);
    EXPECT_EQ(SampleSetter(-1, 0, &previous), TS770_ERROR_INVALID_ARGUMENT_1);
    EXPECT_EQ(SampleSetter(INT32_MIN, 0, &previous), TS770_ERROR_INVALID_ARGUMENT_1);
    for (int d = 0; d < MAXDEVNUM; ++d) {
        EXPECT_EQ(std::string(Record(d).state.lastErrorName), "before" + std::to_string(d));
    }
    EXPECT_EQ(adapter.CountCalls(sim::kSlotIsOpen), 0);
}

// The instrument answering 0x53 gives TS770_ERROR_MB_ACK_FAIL under its name, keeps the divider
// and frees both locks.
TEST_F(FrameTest, MailboxFailureIsRecordedUnderItsName) {
    inst.SetCommandResult(0x214, 0x53);
    int previous = 0;
    EXPECT_EQ(SampleSetter(kDev, 4, &previous), TS770_ERROR_MB_ACK_FAIL);
    EXPECT_STREQ(Record().state.lastErrorName, "TS770_ERROR_MB_ACK_FAIL");
    EXPECT_EQ(Record().state.syncDivider, 1);
    EXPECT_EQ(Record().acqLock.load(), 0);
    EXPECT_EQ(Record().apiLock.load(), 0);
}

// A successful call does not clear the error and function names left by an earlier failure.
TEST_F(FrameTest, SuccessLeavesEarlierErrorTexts) {
    int previous = 0;
    EXPECT_EQ(SampleSetter(kDev, 9, &previous), TS770_ERROR_INVALID_ARGUMENT_2);
    EXPECT_EQ(SampleSetter(kDev, 8, &previous), TS770_ERROR_NONE);
    EXPECT_STREQ(Record().state.lastErrorName, "TS770_ERROR_INVALID_ARGUMENT_2");
    EXPECT_STREQ(Record().state.lastFunctionName, "SampleSetter");
}

// Locks held on devices 1 and 2 do not affect device 0.
TEST_F(FrameTest, CallsOnOtherDevicesAreIndependent) {
    Record(1).apiLock.store(1);
    Record(2).acqLock.store(1);
    int previous = 0;
    EXPECT_EQ(SampleSetter(kDev, 2, &previous), TS770_ERROR_NONE);
}

// Enter takes the API lock and TakeAcqLock the acquisition lock. ReleaseApi gives up both, the
// acquisition lock first.
TEST_F(FrameTest, ApiCallReleasesAcquisitionLockBeforeApiLock) {
    {
        ApiCall call(kDev, "Probe");
        ASSERT_EQ(call.Enter(), 0);
        ASSERT_EQ(call.TakeAcqLock(), 0);
        EXPECT_TRUE(call.HoldsApiLock());
        EXPECT_TRUE(call.HoldsAcqLock());
        call.ReleaseApi();  // both, acquisition lock first
        EXPECT_EQ(Record().acqLock.load(), 0);
        EXPECT_EQ(Record().apiLock.load(), 0);
        EXPECT_FALSE(call.HoldsApiLock());
    }
    // The lock is still 0 once the object is gone.
    EXPECT_EQ(Record().apiLock.load(), 0);
}

// A changed head guard stops Enter before it takes the API lock.
TEST_F(FrameTest, GuardFailureReleasesNothingItDidNotTake) {
    Record().headGuard = 0x1234ABCC;
    ApiCall call(kDev, "Probe");
    EXPECT_EQ(call.Enter(), TS770_ERROR_INVALID_MEMORY);
    EXPECT_FALSE(call.HoldsApiLock());
}

// The skip flag lets Enter succeed and hold the API lock on a device that is not initialised.
TEST_F(FrameTest, EnterCanSkipTheInitialisedCheck) {
    Record().initialised = 0;
    ApiCall call(kDev, "Probe");
    EXPECT_EQ(call.Enter(ApiCall::kSkipInitCheck), 0);
    EXPECT_TRUE(call.HoldsApiLock());
}

// --- error recording helpers ------------------------------------------------------

TEST_F(FrameTest, RecordErrorLooksUpTheNameAndSkipsSuccess) {
    // Code 0 is returned without touching the record, so the name stays "NONE".
    EXPECT_EQ(RecordError(kDev, 0, nullptr, "F0"), 0);
    EXPECT_STREQ(Record().state.lastErrorName, "NONE");
    EXPECT_EQ(RecordError(kDev, TS770_ERROR_RATE_FAIL, nullptr, "F1"), TS770_ERROR_RATE_FAIL);
    EXPECT_STREQ(Record().state.lastErrorName, "TS770_ERROR_RATE_FAIL");
    EXPECT_STREQ(Record().state.lastFunctionName, "F1");
    // A given name is stored instead of the looked-up one.
    EXPECT_EQ(RecordError(kDev, -1, "given name", "F2"), -1);
    EXPECT_STREQ(Record().state.lastErrorName, "given name");
    // An index above 7 returns the code unchanged without writing any record.
    EXPECT_EQ(RecordError(8, -5, nullptr, "F3"), -5);  // no record above 7
}

// A 100-character text keeps 63 characters in each field, leaving room for the terminator.
TEST_F(FrameTest, RecordErrorTextCutsToTheField) {
    std::string longName(100, 'x');
    RecordErrorText(kDev, longName.c_str(), longName.c_str());
    EXPECT_EQ(std::string(Record().state.lastErrorName), std::string(63, 'x'));
    EXPECT_EQ(std::string(Record().state.lastFunctionName), std::string(63, 'x'));
}

// Stores the code and the line and returns the code.
TEST_F(FrameTest, RecordErrorCodeLineKeepsCodeAndLine) {
    EXPECT_EQ(RecordErrorCodeLine(kDev, TS770_ERROR_REFSEL_FAIL, 321), TS770_ERROR_REFSEL_FAIL);
    EXPECT_EQ(Record().state.lastErrorCode, TS770_ERROR_REFSEL_FAIL);
    EXPECT_EQ(Record().state.lastErrorLine, 321);
}

// The third argument of CheckOutputPointer selects which INVALID_ARGUMENT code a null pointer
// gives. InvalidArgument maps 1 and 8 to their codes.
TEST(OutputPointerTest, NullIsRefused) {
    int x = 0;
    EXPECT_EQ(CheckOutputPointer(&x, sizeof x, 4), 0);
    EXPECT_EQ(CheckOutputPointer(nullptr, 4, 4), TS770_ERROR_INVALID_ARGUMENT_4);
    EXPECT_EQ(InvalidArgument(1), TS770_ERROR_INVALID_ARGUMENT_1);
    EXPECT_EQ(InvalidArgument(8), TS770_ERROR_INVALID_ARGUMENT_8);
}

}  // namespace
