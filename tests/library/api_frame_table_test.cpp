// The frame steps every device function of the public interface shares, over all of
// them at once: an index outside the device count is refused before anything is
// recorded; a closed device is refused with the function's own name recorded; a device
// whose API lock is held is refused and its record left alone. A function that skips a
// step, or records another function's name, fails its row.
//
// Left out: TS770_GetWarningsText, which looks at no device (its index only decides
// where a failure is recorded).

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "device_fixture.h"
#include "ts770lib.h"

namespace {

// Output buffers large enough for every function (the Windows builds probe them).
struct Buffers {
    // Takes TS770_GetDebugInfo's text, the longest text output of all rows; the values written
    // into any of these buffers are never checked, they only need room.
    char text[16384];
    // Shared by TS770_OpenDevice and TS770_GetSerialNumber for their short strings.
    char small[8];
    char model[24], partno[8], version[8];
    // Scalar outputs shared by every row; several rows write i1 in turn, which is harmless since
    // no test reads it back.
    int i1, i2, i3;
    double d1;
    // Room for one histogram per input channel at the greatest length, so TS770_GetAllHistograms
    // fits; TS770_GetHistogram writes only channel 0's part of it.
    std::vector<unsigned int> counts = std::vector<unsigned int>(MAXINPCHAN * MAXHISTLEN);
    // TTREADMAX words, the room TS770_ReadFiFo is given for one read.
    std::vector<unsigned int> fifo = std::vector<unsigned int>(TTREADMAX);
    // One rate per input channel, for TS770_GetAllCountRates and both filter rate calls.
    int rates[MAXINPCHAN];
};
// A function-local static, built on first use, because the lambdas in kRows capture nothing (so
// they convert to the plain function pointers ApiRow holds) and can only reach their buffers
// through a call like this.
Buffers& B() {
    static Buffers buffers;
    return buffers;
}

// Bits telling which refusals a row must show; a row with 0, such as TS770_GetDebugInfo, is held
// only to the index test.
enum Steps : unsigned {
    kApiLock = 1,    // refused with DEVICE_LOCKED while the API lock is held
    kOpenCheck = 2,  // refused with DEVICE_NOT_OPEN on a closed device
    kAll = kApiLock | kOpenCheck,
};

// One function under test: name must equal what the library writes into lastFunctionName, and it
// also becomes the test's name; call hides every argument but the device index.
struct ApiRow {
    const char* name;
    int (*call)(int devidx);
    unsigned steps;
};

// Every device function with arguments that pass their own checks.
const ApiRow kRows[] = {
    {"TS770_GetDebugInfo", [](int d) { return TS770_GetDebugInfo(d, B().text); }, 0},
    {"TS770_OpenDevice", [](int d) { return TS770_OpenDevice(d, B().small); }, kApiLock},
    {"TS770_CloseDevice", [](int d) { return TS770_CloseDevice(d); }, kApiLock},
    {"TS770_Initialize", [](int d) { return TS770_Initialize(d, MODE_HIST, 0); }, kAll},
    {"TS770_GetHardwareInfo",
     [](int d) { return TS770_GetHardwareInfo(d, B().model, B().partno, B().version); }, kAll},
    {"TS770_GetSerialNumber", [](int d) { return TS770_GetSerialNumber(d, B().small); }, kAll},
    {"TS770_GetFeatures", [](int d) { return TS770_GetFeatures(d, &B().i1); }, kAll},
    {"TS770_GetBaseResolution", [](int d) { return TS770_GetBaseResolution(d, &B().d1, &B().i1); },
     kAll},
    {"TS770_GetNumOfInputChannels", [](int d) { return TS770_GetNumOfInputChannels(d, &B().i1); },
     kAll},
    {"TS770_GetModuleInfo", [](int d) { return TS770_GetModuleInfo(d, &B().i1, &B().i2); }, kAll},
    {"TS770_SetSyncDiv", [](int d) { return TS770_SetSyncDiv(d, 1); }, kAll},
    {"TS770_SetSyncTrgMode", [](int d) { return TS770_SetSyncTrgMode(d, TRGMODE_ETR); }, kAll},
    {"TS770_SetSyncEdgeTrg", [](int d) { return TS770_SetSyncEdgeTrg(d, -50, EDGE_FALLING); },
     kAll},
    {"TS770_SetSyncCFD", [](int d) { return TS770_SetSyncCFD(d, -50, 0); }, kAll},
    {"TS770_SetSyncChannelOffset", [](int d) { return TS770_SetSyncChannelOffset(d, 0); }, kAll},
    {"TS770_SetSyncChannelEnable", [](int d) { return TS770_SetSyncChannelEnable(d, 1); }, kAll},
    {"TS770_SetSyncDeadTime", [](int d) { return TS770_SetSyncDeadTime(d, 0, EXTDEADMIN); }, kAll},
    {"TS770_SetInputTrgMode", [](int d) { return TS770_SetInputTrgMode(d, 0, TRGMODE_ETR); }, kAll},
    {"TS770_SetInputEdgeTrg", [](int d) { return TS770_SetInputEdgeTrg(d, 0, -50, EDGE_FALLING); },
     kAll},
    {"TS770_SetInputCFD", [](int d) { return TS770_SetInputCFD(d, 0, -50, 0); }, kAll},
    {"TS770_SetInputChannelOffset", [](int d) { return TS770_SetInputChannelOffset(d, 0, 0); },
     kAll},
    {"TS770_SetInputDeadTime", [](int d) { return TS770_SetInputDeadTime(d, 0, 0, EXTDEADMIN); },
     kAll},
    {"TS770_SetInputHysteresis", [](int d) { return TS770_SetInputHysteresis(d, 0); }, kAll},
    {"TS770_SetInputChannelEnable", [](int d) { return TS770_SetInputChannelEnable(d, 0, 1); },
     kAll},
    {"TS770_SetStopOverflow", [](int d) { return TS770_SetStopOverflow(d, 0, 100); }, kAll},
    {"TS770_SetBinning", [](int d) { return TS770_SetBinning(d, 0); }, kAll},
    {"TS770_SetOffset", [](int d) { return TS770_SetOffset(d, 0); }, kAll},
    {"TS770_SetHistoLen", [](int d) { return TS770_SetHistoLen(d, 6, &B().i1); }, kAll},
    {"TS770_SetMeasControl", [](int d) { return TS770_SetMeasControl(d, 0, 0, 0); }, kAll},
    {"TS770_SetTriggerOutput", [](int d) { return TS770_SetTriggerOutput(d, 0); }, kAll},
    {"TS770_ClearHistMem", [](int d) { return TS770_ClearHistMem(d); }, kAll},
    {"TS770_StartMeas", [](int d) { return TS770_StartMeas(d, 100); }, kAll},
    {"TS770_StopMeas", [](int d) { return TS770_StopMeas(d); }, kAll},
    {"TS770_CTCStatus", [](int d) { return TS770_CTCStatus(d, &B().i1); }, kAll},
    {"TS770_GetElapsedMeasTime", [](int d) { return TS770_GetElapsedMeasTime(d, &B().d1); }, kAll},
    {"TS770_GetHistogram", [](int d) { return TS770_GetHistogram(d, B().counts.data(), 0); }, kAll},
    {"TS770_GetAllHistograms", [](int d) { return TS770_GetAllHistograms(d, B().counts.data()); },
     kAll},
    {"TS770_GetResolution", [](int d) { return TS770_GetResolution(d, &B().d1); }, kAll},
    {"TS770_GetSyncPeriod", [](int d) { return TS770_GetSyncPeriod(d, &B().d1); }, kAll},
    {"TS770_GetSyncRate", [](int d) { return TS770_GetSyncRate(d, &B().i1); }, kAll},
    {"TS770_GetCountRate", [](int d) { return TS770_GetCountRate(d, 0, &B().i1); }, kAll},
    {"TS770_GetAllCountRates", [](int d) { return TS770_GetAllCountRates(d, &B().i1, B().rates); },
     kAll},
    {"TS770_GetFlags", [](int d) { return TS770_GetFlags(d, &B().i1); }, kAll},
    {"TS770_GetWarnings", [](int d) { return TS770_GetWarnings(d, &B().i1); }, kOpenCheck},
    {"TS770_SetOflCompression", [](int d) { return TS770_SetOflCompression(d, 2); }, kAll},
    {"TS770_SetMarkerHoldoffTime", [](int d) { return TS770_SetMarkerHoldoffTime(d, 0); }, kAll},
    {"TS770_SetMarkerEdges", [](int d) { return TS770_SetMarkerEdges(d, 1, 1, 1, 1); }, kAll},
    {"TS770_SetMarkerEnable", [](int d) { return TS770_SetMarkerEnable(d, 1, 1, 1, 1); }, kAll},
    {"TS770_ReadFiFo", [](int d) { return TS770_ReadFiFo(d, B().fifo.data(), &B().i1); }, kAll},
    {"TS770_SetEventFilterParams", [](int d) { return TS770_SetEventFilterParams(d, 1000, 1, 0); },
     kAll},
    {"TS770_SetEventFilterChannels",
     [](int d) { return TS770_SetEventFilterChannels(d, 0x103, 0x101); }, kAll},
    {"TS770_EnableEventFilter", [](int d) { return TS770_EnableEventFilter(d, 1); }, kAll},
    {"TS770_SetFilterTestMode", [](int d) { return TS770_SetFilterTestMode(d, 0); }, kAll},
    {"TS770_GetFilterInputRates",
     [](int d) { return TS770_GetFilterInputRates(d, &B().i1, B().rates); }, kAll},
    {"TS770_GetFilterOutputRates",
     [](int d) { return TS770_GetFilterOutputRates(d, &B().i1, B().rates); }, kAll},
};

class ApiFrameTable : public DeviceFixture, public ::testing::WithParamInterface<ApiRow> {
  protected:
    // Gives every device slot its own text, e.g. slot 2 gets "error2" and "function2", so a write
    // into any record, not only kDev's, shows up afterwards.
    void MarkRecords() {
        for (int d = 0; d < MAXDEVNUM; ++d) {
            std::snprintf(Record(d).state.lastErrorName, kTextFieldSize, "error%d", d);
            std::snprintf(Record(d).state.lastFunctionName, kTextFieldSize, "function%d", d);
        }
    }
    // Checks all MAXDEVNUM slots, so a call that recorded under a wrong index fails as well as one
    // that recorded under its own.
    void ExpectRecordsUntouched() {
        for (int d = 0; d < MAXDEVNUM; ++d) {
            EXPECT_EQ(std::string(Record(d).state.lastErrorName), "error" + std::to_string(d));
            EXPECT_EQ(std::string(Record(d).state.lastFunctionName),
                      "function" + std::to_string(d));
        }
    }
};

TEST_P(ApiFrameTable, IndexOutsideTheDeviceCountRecordsNothing) {
    MarkRecords();
    // MAXDEVNUM is the first index past the end and -1 the first below it; both must be refused as
    // argument 1.
    for (int d : {MAXDEVNUM, -1}) {
        EXPECT_EQ(GetParam().call(d), TS770_ERROR_INVALID_ARGUMENT_1) << d;
    }
    ExpectRecordsUntouched();
    // The refusal must come before any transport use: not one adapter call of any kind.
    EXPECT_EQ(adapter.Calls().size(), 0u);
}

TEST_P(ApiFrameTable, ClosedDeviceRecordsTheFunctionsOwnName) {
    // Rows without the open check (TS770_GetDebugInfo, TS770_OpenDevice, TS770_CloseDevice) are
    // skipped.
    if ((GetParam().steps & kOpenCheck) == 0) GTEST_SKIP() << "no open check";
    // The device is never opened in this test, so its transport stays closed.
    MarkInitialised(MODE_T2);  // initialised once, the transport since closed
    EXPECT_EQ(GetParam().call(kDev), TS770_ERROR_DEVICE_NOT_OPEN);
    EXPECT_STREQ(Record().state.lastErrorName, "TS770_ERROR_DEVICE_NOT_OPEN");
    EXPECT_STREQ(Record().state.lastFunctionName, GetParam().name);
    // A lock left at 1 would mean the refused call took the API lock and did not give it back.
    EXPECT_EQ(Record().apiLock.load(), 0);
    // No vendor request may reach the transport of a closed device.
    EXPECT_EQ(adapter.CountCalls(kSlotVendorRequest), 0);
}

TEST_P(ApiFrameTable, HeldLockLeavesTheRecordAlone) {
    // Skips the rows that take no lock: TS770_GetDebugInfo and TS770_GetWarnings.
    if ((GetParam().steps & kApiLock) == 0) GTEST_SKIP() << "takes no API lock";
    OpenDevice();
    MarkInitialised(MODE_T2);
    MarkRecords();
    // Plays another caller that holds the API lock while this call comes in.
    Record().apiLock.store(1);
    EXPECT_EQ(GetParam().call(kDev), TS770_ERROR_DEVICE_LOCKED);
    // Still 1: the refused call neither cleared nor replaced the other holder's lock.
    EXPECT_EQ(Record().apiLock.load(), 1);
    // The test gives the lock back itself, because the refused call must not.
    Record().apiLock.store(0);
    ExpectRecordsUntouched();
    // Neither a vendor request nor a close may happen while the lock is refused.
    EXPECT_EQ(adapter.CountCalls(kSlotVendorRequest), 0);
    EXPECT_EQ(adapter.CountCalls(kSlotCloseDevice), 0);
}

// Each row runs all three tests; the generator names every instance after its row, so a failure
// shows which function broke, and gtest needs those names unique and made of letters, digits and
// underscores, which the TS770_ names are.
INSTANTIATE_TEST_SUITE_P(EveryDeviceFunction, ApiFrameTable, ::testing::ValuesIn(kRows),
                         [](const ::testing::TestParamInfo<ApiRow>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
