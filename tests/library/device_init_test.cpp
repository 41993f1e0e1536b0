// TS770_Initialize against the simulated instrument: the clean sequence in every mode
// and reference source, the link, version and module checks, the reference clock, the
// state walk with the recorded line, and the reset of the per-device state.

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <ctime>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "complete_instrument.h"
#include "flash_records.h"
#include "tessarin_fixture.h"

namespace {

// Reads the first four bytes of a recorded write as a little-endian word.
uint32_t Le32(const std::vector<uint8_t>& b) {
    return FlashLe32(b.data());
}

class Initialize : public TessarinFixture {
  protected:
    // The buffer is static, which keeps 16 KB off the stack; each call overwrites the previous
    // report.
    std::string DebugInfo() {
        static char text[16384];
        EXPECT_EQ(TS770_ERROR_NONE, TS770_GetDebugInfo(kDev, text));
        return text;
    }
};

// ---- the clean sequence -------------------------------------------------------------

class CleanInitialize : public Initialize,
                        public ::testing::WithParamInterface<std::tuple<int, int>> {};

TEST_P(CleanInitialize, SucceedsAndSendsTheCommand) {
    const int mode = std::get<0>(GetParam());
    const int ref = std::get<1>(GetParam());
    ASSERT_EQ(TS770_ERROR_NONE, Open());
    // The host time is read before and after the call, so the timestamp carried by the init
    // command must fall within that window in seconds.
    const int64_t before = static_cast<int64_t>(std::time(nullptr));
    ASSERT_EQ(TS770_ERROR_NONE, TS770_Initialize(kDev, mode, ref));
    const int64_t after = static_cast<int64_t>(std::time(nullptr));

    const std::vector<sim::InitCommand> cmds = device.Module().InitCommands();
    ASSERT_EQ(1u, cmds.size());
    // MODE_HIST is sent as code 5, while the time-tagged modes are sent as their own values.
    EXPECT_EQ(mode == MODE_HIST ? 5 : mode, cmds[0].modeCode);
    EXPECT_EQ(ref, cmds[0].refSource);
    EXPECT_GE(cmds[0].hostTime, before);
    EXPECT_LE(cmds[0].hostTime, after);
    // The raw init command written to 0x200 is 12 bytes long, and its bytes 2 and 3 must be zero.
    const std::vector<uint8_t> raw = inst.Writes(0x200).at(0);
    ASSERT_EQ(12u, raw.size());
    EXPECT_EQ(0, raw[2]);
    EXPECT_EQ(0, raw[3]);

    const StateBlock& s = Record().state;
    EXPECT_EQ(1, Record().initialised);
    EXPECT_EQ(STATE_INITDONE, s.deviceState);
    EXPECT_EQ(mode, s.mode);
    EXPECT_EQ(mode, s.modeArgument);
    EXPECT_EQ(ref, s.refSource);
    EXPECT_EQ("NONE", LastError());
    // A successful init sets the error name to NONE and leaves the function name empty.
    EXPECT_EQ("", LastFunction());
    EXPECT_EQ(0, Record().apiLock.load());

    // Marker word: hold-off 0, edges 0xF, enables 0xF only in the time-tagged modes.
    const uint32_t marker = Le32(inst.Writes(0x244).at(0));
    // Histogram mode gives 0xF000 and time-tagged modes give 0xFF00, so the enable bits are the
    // nibble at 0x0F00.
    EXPECT_EQ(mode == MODE_HIST ? 0xF000u : 0xFF00u, marker & 0xFFFF);
    // One channel-enable word per module channel, enabled below the input count.
    const auto enables = inst.Writes(0x25C);
    ASSERT_EQ(2u, enables.size());
    // Each word holds the channel number in its low byte plus 0x100 when that channel is enabled.
    // With two inputs this gives 0x101 and 0x102.
    EXPECT_EQ(0x101u, Le32(enables[0]));
    EXPECT_EQ(0x102u, Le32(enables[1]));
}

// Twelve cases: three modes times four reference sources.
INSTANTIATE_TEST_SUITE_P(
    ModesAndReferences, CleanInitialize,
    ::testing::Combine(::testing::Values(MODE_HIST, MODE_T2, MODE_T3),
                       ::testing::Values(REFSRC_INTERNAL, REFSRC_EXTERNAL_10MHZ,
                                         REFSRC_EXTERNAL_100MHZ, REFSRC_EXTERNAL_500MHZ)));

TEST_F(Initialize, IdentityReadsBack) {
    ASSERT_EQ(TS770_ERROR_NONE, OpenAndInit());
    char serial[8];
    ASSERT_EQ(TS770_ERROR_NONE, TS770_GetSerialNumber(kDev, serial));
    EXPECT_EQ(device.Serial(), serial);
    char model[24], partno[8], version[8];
    ASSERT_EQ(TS770_ERROR_NONE, TS770_GetHardwareInfo(kDev, model, partno, version));
    EXPECT_STREQ("Tessarin 770", model);
    EXPECT_STREQ("930770", partno);
    EXPECT_STREQ("1.0", version);
    double resolution = 0;
    int binsteps = 0;
    ASSERT_EQ(TS770_ERROR_NONE, TS770_GetBaseResolution(kDev, &resolution, &binsteps));
    // The resolution is reported in picoseconds, 5.0, while the record keeps it in femtoseconds.
    EXPECT_DOUBLE_EQ(5.0, resolution);
    EXPECT_EQ(MAXBINSTEPS, binsteps);
    int channels = 0;
    ASSERT_EQ(TS770_ERROR_NONE, TS770_GetNumOfInputChannels(kDev, &channels));
    EXPECT_EQ(2, channels);
    EXPECT_EQ(1, Record().state.usb3);
    EXPECT_EQ(0, Record().state.usbFwMajor);
    EXPECT_EQ(30, Record().state.usbFwMinor);
    EXPECT_EQ(2, Record().state.gwMajor);
    EXPECT_EQ(4, Record().state.gwMinor);
    EXPECT_EQ(1, Record().state.hwInfoValid);
    // The eight bytes at reg78 are read as two little-endian words, low word first, and joined
    // into one 64-bit value.
    EXPECT_EQ(0x0000770000C0FFEEull, FlashLe32(Record().regs.reg78) |
                                         static_cast<uint64_t>(FlashLe32(Record().regs.reg78 + 4))
                                             << 32);
    EXPECT_EQ(256u, Le32(inst.Writes(0x04).at(0)));
    EXPECT_EQ(2u, Le32(inst.Writes(0x44).at(0)) & 0xFF);
}

TEST_F(Initialize, SerialComesFromTheFlashNotTheUsbString) {
    // A different USB serial string is ignored; the serial comes from the flash record, 1000001.
    device.SetUsbSerial("7777777");
    ASSERT_EQ(TS770_ERROR_NONE, OpenAndInit());
    char serial[8];
    ASSERT_EQ(TS770_ERROR_NONE, TS770_GetSerialNumber(kDev, serial));
    EXPECT_STREQ("1000001", serial);
}

TEST_F(Initialize, OneInputChannelEnablesOnlyTheFirst) {
    // A hardware-info word of 0 gives one input. The second enable word then loses 0x100 and keeps
    // only its channel number, 2.
    device.Content().hwInfoWord = 0;
    device.RewriteFlash();
    ASSERT_EQ(TS770_ERROR_NONE, OpenAndInit());
    EXPECT_EQ(1, Record().state.inputChannels);
    const auto enables = inst.Writes(0x25C);
    ASSERT_EQ(2u, enables.size());
    EXPECT_EQ(0x101u, Le32(enables[0]));
    EXPECT_EQ(0x002u, Le32(enables[1]));
}

// An assembled instrument of one or of two inputs: the library finds that many (it
// counts them from the flash, the module tells its own count).
TEST_F(Initialize, AssembledInstrumentsShowTheirInputCount) {
    // Each pass resets the records and attaches device 0 to a newly assembled unit. It then closes
    // and detaches the device, so the next pass starts with a fresh open.
    for (int inputs : {1, 2}) {
        sim::CompleteInstrumentOptions options;
        options.signals.inputs = inputs;
        sim::CompleteInstrument unit(options);
        ResetAllRecordsForTests();
        adapter.Attach(kDev, &unit.Inst());
        ASSERT_EQ(TS770_ERROR_NONE, OpenAndInit(MODE_T2));
        int channels = 0;
        ASSERT_EQ(TS770_ERROR_NONE, TS770_GetNumOfInputChannels(kDev, &channels));
        EXPECT_EQ(inputs, channels);
        EXPECT_EQ(TS770_ERROR_NONE, TS770_CloseDevice(kDev));
        adapter.Detach(kDev);
    }
}

TEST_F(Initialize, ReinitialisationChangesTheMode) {
    ASSERT_EQ(TS770_ERROR_NONE, OpenAndInit(MODE_HIST));
    ASSERT_EQ(TS770_ERROR_NONE, TS770_Initialize(kDev, MODE_T3, REFSRC_EXTERNAL_10MHZ));
    EXPECT_EQ(MODE_T3, Record().state.mode);
    // Each successful Initialize sends one init command, so there are two in total.
    EXPECT_EQ(2u, device.Module().InitCommands().size());
}

TEST_F(Initialize, TwoInstrumentsKeepTheirOwnIdentity) {
    sim::Instrument second;
    sim::Tessarin770Options options;
    options.serialNumber = 2000002;
    options.bulkMaxPacket = 512;
    sim::Tessarin770 secondDevice(second, options);
    // The second unit keeps its first flash bank at three bank sizes, while the first unit's is at
    // one bank size. Each record must keep the base read from its own unit.
    secondDevice.Flash().Memory().SetBankBase(0, 3 * sim::FlashMemory::kBankSize);
    secondDevice.RewriteFlash();
    adapter.Attach(1, &second);

    ASSERT_EQ(TS770_ERROR_NONE, OpenAndInit());
    char serial[8];
    // Opening index 1 returns that unit's serial straight away.
    ASSERT_EQ(TS770_ERROR_NONE, TS770_OpenDevice(1, serial));
    EXPECT_STREQ("2000002", serial);
    ASSERT_EQ(TS770_ERROR_NONE, TS770_Initialize(1, MODE_T2, 0));
    ASSERT_EQ(TS770_ERROR_NONE, TS770_GetSerialNumber(1, serial));
    EXPECT_STREQ("2000002", serial);
    ASSERT_EQ(TS770_ERROR_NONE, TS770_GetSerialNumber(kDev, serial));
    EXPECT_STREQ("1000001", serial);
    EXPECT_EQ(static_cast<int32_t>(3 * sim::FlashMemory::kBankSize),
              Record(1).state.flashBankBase[0]);
    EXPECT_EQ(static_cast<int32_t>(sim::FlashMemory::kBankSize), Record().state.flashBankBase[0]);
    // A bulk packet size of 512 gives usb3 = 0 for the second unit, while the first unit keeps 1.
    EXPECT_EQ(0, Record(1).state.usb3);
    EXPECT_EQ(1, Record().state.usb3);
    EXPECT_EQ(MODE_HIST, Record().state.mode);
    adapter.Detach(1);
}

TEST_F(Initialize, ThreadThatDoesNotStopLeavesTheStateAlone) {
    ASSERT_EQ(TS770_ERROR_NONE, OpenAndInit(MODE_T2));
    // Thread state 1 stands for an acquisition thread that never stops. Initialize gives up before
    // changing the mode, the flag or the instrument.
    Record().threadState.store(1);  // a thread that never ends
    EXPECT_EQ(TS770_ERROR_THREADSTATE_FAIL, TS770_Initialize(kDev, MODE_HIST, 0));
    EXPECT_EQ(MODE_T2, Record().state.mode);
    EXPECT_EQ(1, Record().initialised);
    EXPECT_EQ(1u, device.Module().InitCommands().size());
    EXPECT_EQ("TS770_ERROR_THREADSTATE_FAIL", LastError());
    Record().threadState.store(0);
}

// Another instrument plugged in at the same index later in the process is read at its
// own flash bank base, not at the one cached for the first.
TEST_F(Initialize, SecondInstrumentAtTheSameIndexIsReadAtItsOwnBankBase) {
    ASSERT_EQ(TS770_ERROR_NONE, OpenAndInit());
    ASSERT_EQ(static_cast<int32_t>(sim::FlashMemory::kBankSize), Record().state.flashBankBase[0]);
    // Closes the device before the instrument is swapped, so the next OpenAndInit opens index 0
    // afresh.
    ASSERT_EQ(TS770_ERROR_NONE, TS770_CloseDevice(kDev));

    sim::Instrument second;
    sim::Tessarin770Options options;
    options.serialNumber = 2000002;
    sim::Tessarin770 secondDevice(second, options);
    secondDevice.Flash().Memory().SetBankBase(0, 3 * sim::FlashMemory::kBankSize);
    secondDevice.RewriteFlash();
    adapter.Attach(kDev, &second);

    ASSERT_EQ(TS770_ERROR_NONE, OpenAndInit());
    char serial[8];
    ASSERT_EQ(TS770_ERROR_NONE, TS770_GetSerialNumber(kDev, serial));
    EXPECT_STREQ("2000002", serial);
    EXPECT_EQ(static_cast<int32_t>(3 * sim::FlashMemory::kBankSize),
              Record().state.flashBankBase[0]);
    // Reattaches the fixture's instrument before the local one goes out of scope, so the adapter
    // keeps no pointer to a destroyed object.
    adapter.Attach(kDev, &inst);
}

// ---- argument and frame checks ------------------------------------------------------

struct ArgCase {
    int mode, ref, expected;
};

class InitializeArguments : public Initialize, public ::testing::WithParamInterface<ArgCase> {};

TEST_P(InitializeArguments, RefusedWithoutTouchingTheState) {
    ASSERT_EQ(TS770_ERROR_NONE, Open());
    // The mode is checked before the reference, so {1, 4} is reported as argument 2.
    EXPECT_EQ(GetParam().expected, TS770_Initialize(kDev, GetParam().mode, GetParam().ref));
    EXPECT_EQ(STATE_OPENED, Record().state.deviceState);
    EXPECT_EQ(std::string(GetParam().expected == TS770_ERROR_INVALID_ARGUMENT_2
                              ? "TS770_ERROR_INVALID_ARGUMENT_2"
                              : "TS770_ERROR_INVALID_ARGUMENT_3"),
              LastError());
    EXPECT_EQ("TS770_Initialize", LastFunction());
    // No vendor request reached the transport, so the refusal comes before any instrument traffic.
    EXPECT_EQ(0, adapter.CountCalls(sim::kSlotVendorRequest));
}

// Modes 1, 4 and -1 are refused as argument 2, and references 4 and -1 as argument 3.
INSTANTIATE_TEST_SUITE_P(Cases, InitializeArguments,
                         ::testing::Values(ArgCase{1, 0, TS770_ERROR_INVALID_ARGUMENT_2},
                                           ArgCase{4, 0, TS770_ERROR_INVALID_ARGUMENT_2},
                                           ArgCase{-1, 0, TS770_ERROR_INVALID_ARGUMENT_2},
                                           ArgCase{MODE_HIST, 4, TS770_ERROR_INVALID_ARGUMENT_3},
                                           ArgCase{MODE_T2, -1, TS770_ERROR_INVALID_ARGUMENT_3},
                                           ArgCase{1, 4, TS770_ERROR_INVALID_ARGUMENT_2}));

TEST_F(Initialize, FrameChecks) {
    // The index is checked first. On an unopened device, a cleared guard at 834 gives
    // INVALID_MEMORY and not DEVICE_NOT_OPEN, so the guard is checked before the open state.
    EXPECT_EQ(TS770_ERROR_INVALID_ARGUMENT_1, TS770_Initialize(8, MODE_HIST, 0));
    EXPECT_EQ(TS770_ERROR_DEVICE_NOT_OPEN, TS770_Initialize(kDev, MODE_HIST, 0));
    EXPECT_EQ("TS770_ERROR_DEVICE_NOT_OPEN", LastError());
    EXPECT_EQ(STATE_BLANK, Record().state.deviceState);
    Record().headGuard = 0;
    EXPECT_EQ(TS770_ERROR_INVALID_MEMORY, TS770_Initialize(kDev, MODE_HIST, 0));
    Record().headGuard = kGuardWord;
}

// A rate read racing a re-initialisation (which sets the channel count) never looks at
// the record outside the API lock: each read is refused with DEVICE_LOCKED or runs
// whole. ThreadSanitizer (scripts/tsan-tree.sh) watches the record's memory.
TEST_F(Initialize, RateReadsRacingAReinitialisationWaitForTheLock) {
    ASSERT_EQ(TS770_ERROR_NONE, OpenAndInit());
    std::atomic<bool> done{false};
    std::atomic<int> reads{0};
    std::vector<int> refusedInits;
    std::thread reinitialise([&] {
        // The thread keeps going until ten calls succeed, retrying after DEVICE_LOCKED. Any other
        // code is recorded and stops the loop.
        for (int completed = 0; completed < 10;) {
            const int rc = TS770_Initialize(kDev, MODE_HIST, 0);
            if (rc == TS770_ERROR_NONE) ++completed;
            if (rc != TS770_ERROR_NONE && rc != TS770_ERROR_DEVICE_LOCKED) {
                refusedInits.push_back(rc);
                break;
            }
            std::this_thread::yield();
        }
        done = true;
    });
    std::vector<int> unexpected;
    // Reads go on until the init thread is finished and at least one read has been made.
    while (!done.load() || reads.load() == 0) {
        int sync = 0;
        int rates[MAXINPCHAN] = {};
        const int rc = TS770_GetAllCountRates(kDev, &sync, rates);
        ++reads;
        // DEVICE_LOCKED and NOT_INITIALIZED are both tolerated; any other code is collected as
        // unexpected.
        if (rc != TS770_ERROR_NONE && rc != TS770_ERROR_DEVICE_LOCKED &&
            rc != TS770_ERROR_NOT_INITIALIZED) {
            unexpected.push_back(rc);
        }
        std::this_thread::yield();
    }
    reinitialise.join();
    EXPECT_TRUE(refusedInits.empty()) << refusedInits.front();
    EXPECT_TRUE(unexpected.empty()) << unexpected.front();
}

TEST_F(Initialize, ALockedCallLeavesTheHoldersReportAlone) {
    ASSERT_EQ(TS770_ERROR_NONE, Open());
    // Another caller holds the lock and has an error recorded. The refused call must leave both
    // that error and the device state unchanged.
    std::snprintf(Record().state.lastErrorName, 64, "TS770_ERROR_MB_ACK_FAIL");
    Record().apiLock = 1;
    EXPECT_EQ(TS770_ERROR_DEVICE_LOCKED, TS770_Initialize(kDev, MODE_HIST, 0));
    EXPECT_EQ("TS770_ERROR_MB_ACK_FAIL", LastError());
    EXPECT_EQ(STATE_OPENED, Record().state.deviceState);
    Record().apiLock = 0;
}

// ---- link, versions and module checks -----------------------------------------------

TEST_F(Initialize, UsbTwoWorksWithoutTheUsbThreeFlag) {
    // With 512-byte packets, initialisation succeeds with usb3 = 0; 64-byte packets are refused,
    // as at 894.
    device.SetBulkMaxPacket(512);
    ASSERT_EQ(TS770_ERROR_NONE, OpenAndInit());
    EXPECT_EQ(0, Record().state.usb3);
}

TEST_F(Initialize, FullSpeedIsRefused) {
    device.SetBulkMaxPacket(64);
    EXPECT_EQ(TS770_ERROR_USB_HISPEED_FAIL, OpenAndInit());
    // After a failed first initialisation the initialised flag stays 0.
    EXPECT_EQ(0, Record().initialised);
}

struct VersionCase {
    int major, minor, expected;
};

class FirmwareVersions : public Initialize, public ::testing::WithParamInterface<VersionCase> {};

TEST_P(FirmwareVersions, OnlyZeroPointThirtyAndAboveOpen) {
    // Accepted versions have major 0 and minor 30 or above; 1.40 is refused even though its minor
    // is higher. Both numbers are recorded even when the version is refused.
    device.SetFirmwareVersion(GetParam().major, GetParam().minor);
    EXPECT_EQ(GetParam().expected, OpenAndInit());
    EXPECT_EQ(GetParam().major, Record().state.usbFwMajor);
    EXPECT_EQ(GetParam().minor, Record().state.usbFwMinor);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FirmwareVersions,
    ::testing::Values(VersionCase{0, 29, TS770_ERROR_DEVICE_VERSION_MISMATCH},
                      VersionCase{0, 30, TS770_ERROR_NONE}, VersionCase{0, 255, TS770_ERROR_NONE},
                      VersionCase{1, 40, TS770_ERROR_DEVICE_VERSION_MISMATCH},
                      VersionCase{1, 30, TS770_ERROR_DEVICE_VERSION_MISMATCH}));

TEST_F(Initialize, GatewareMajorMustBeTwo) {
    // Gateware major 3 is refused, and it is still recorded in gwMajor.
    device.SetGatewareWord(3, 4);
    EXPECT_EQ(TS770_ERROR_DEVICE_VERSION_MISMATCH, OpenAndInit());
    EXPECT_EQ(3, Record().state.gwMajor);
}

TEST_F(Initialize, GatewareMustMatchTheKindZeroRecord) {
    // Version 2.5 has the right major but differs from the gateware in the kind-zero flash record,
    // 2.4, and is refused as invalid data.
    device.SetGatewareWord(2, 5);
    EXPECT_EQ(TS770_ERROR_INVALID_RDATA, OpenAndInit());
}

TEST_F(Initialize, PartNumberMustBeTheProducts) {
    device.Content().partNumber = "930771";
    device.RewriteFlash();
    EXPECT_EQ(TS770_ERROR_DEVICE_VERSION_MISMATCH, OpenAndInit());
    // A wrong part number is refused, and hwInfoValid stays 0.
    EXPECT_EQ(0, Record().state.hwInfoValid);
}

struct ModuleCase {
    uint32_t resolution, channels, version;
    int expected;
};

class ModuleInformation : public Initialize, public ::testing::WithParamInterface<ModuleCase> {};

TEST_P(ModuleInformation, IsChecked) {
    sim::ModuleInfo info;
    info.baseResolutionPs = GetParam().resolution;
    info.channels = GetParam().channels;
    info.interfaceVersion = GetParam().version;
    device.Module().SetModuleInfo(info);
    EXPECT_EQ(GetParam().expected, OpenAndInit());
    // Every failure here leaves STATE_HLINIT_DONE; success moves one state further, to
    // STATE_INITDONE.
    EXPECT_EQ(STATE_HLINIT_DONE + (GetParam().expected == 0 ? 1 : 0), Record().state.deviceState);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ModuleInformation,
    ::testing::Values(ModuleCase{5, 2, 0x00060001, TS770_ERROR_NONE},
                      ModuleCase{5, 2, 0x00070000, TS770_ERROR_MODFWVER_TOO_LOW},
                      ModuleCase{5, 2, 0x00060002, TS770_ERROR_MODFWVER_TOO_HIGH},
                      ModuleCase{5, 2, 0x00060000, TS770_ERROR_MODFWVER_TOO_LOW},
                      ModuleCase{5, 2, 0x00050001, TS770_ERROR_MODFWVER_TOO_LOW},
                      ModuleCase{0, 2, 0x00060001, TS770_ERROR_INVALID_RDATA},
                      ModuleCase{5, 0, 0x00060001, TS770_ERROR_INVALID_RDATA},
                      ModuleCase{5, 3, 0x00060001, TS770_ERROR_INVALID_RDATA},
                      ModuleCase{5, 1, 0x00060001, TS770_ERROR_NONE}));

TEST_F(Initialize, BaseResolutionIsKeptInFemtoseconds) {
    sim::ModuleInfo info;
    info.baseResolutionPs = 25;
    device.Module().SetModuleInfo(info);
    ASSERT_EQ(TS770_ERROR_NONE, OpenAndInit());
    // 25 ps is kept as 25000.0 fs.
    EXPECT_DOUBLE_EQ(25000.0, Record().state.baseResolutionFs);
}

// An instrument with a 2 ps base resolution: the largest channel offsets no longer fit
// the 16-bit field and are refused instead of being sent cut short.
TEST_F(Initialize, TwoPicosecondInstrumentRefusesOffsetsBeyondTheField) {
    sim::ModuleInfo info;
    info.baseResolutionPs = 2;
    device.Module().SetModuleInfo(info);
    ASSERT_EQ(TS770_ERROR_NONE, OpenAndInit());
    const size_t before = inst.Writes(0x230).size();
    // At 2 ps per unit the limits no longer fit the field. The sync offset is argument 2 and the
    // input offset argument 3, and nothing new is written to 0x230.
    EXPECT_EQ(TS770_ERROR_INVALID_ARGUMENT_3, TS770_SetInputChannelOffset(kDev, 0, CHANOFFSMAX));
    EXPECT_EQ(TS770_ERROR_INVALID_ARGUMENT_2, TS770_SetSyncChannelOffset(kDev, CHANOFFSMIN));
    EXPECT_EQ(before, inst.Writes(0x230).size());
    // 65534 ps at 2 ps per unit is 32,767, written low byte first as bytes 2 and 3 of the word.
    ASSERT_EQ(TS770_ERROR_NONE, TS770_SetInputChannelOffset(kDev, 0, 65534));
    const std::vector<uint8_t> word = inst.Writes(0x230).back();
    EXPECT_EQ(0xFF, word[2]);  // 32,767 in the 16-bit field
    EXPECT_EQ(0x7F, word[3]);
}

// ---- reference clock ------------------------------------------------------------------

// The answer 0x53 to the initialisation command means a missing reference clock only
// when an external one was asked for; every other failure stays a mailbox failure.
struct ReferenceCase {
    const char* name;
    bool referenceMissing;   // the instrument finds no external reference (answers 0x53)
    uint32_t commandResult;  // else a forced answer to the command (0 = none)
    int mode, refSource;
    int expected;
};

TEST_F(Initialize, ReferenceClockFailures) {
    const ReferenceCase cases[] = {
        {"missing external reference", true, 0, MODE_HIST, REFSRC_EXTERNAL_10MHZ,
         TS770_ERROR_REFSEL_FAIL},
        {"internal clock needs none", true, 0, MODE_HIST, REFSRC_INTERNAL, TS770_ERROR_NONE},
        {"0x53 with the internal clock", false, 0x53, MODE_T2, REFSRC_INTERNAL,
         TS770_ERROR_MB_ACK_FAIL},
        {"0x53 with an external clock", false, 0x53, MODE_T2, REFSRC_EXTERNAL_500MHZ,
         TS770_ERROR_REFSEL_FAIL},
        {"another error with an external clock", false, 0x54, MODE_T2, REFSRC_EXTERNAL_100MHZ,
         TS770_ERROR_MB_ACK_FAIL},
    };
    for (const ReferenceCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case sets the simulated reference and clears the previous forced answers before
        // opening and initialising again.
        device.Module().SetExternalReferenceMissing(c.referenceMissing);
        inst.ClearCommandResults();
        if (c.commandResult != 0) inst.SetCommandResult(0x200, c.commandResult);
        EXPECT_EQ(c.expected, OpenAndInit(c.mode, c.refSource));
        if (c.expected == TS770_ERROR_REFSEL_FAIL) {
            // The mailbox status keeps the 0x53 answer with its top bit set, and the state stays
            // at the command step, STATE_HLINIT_START.
            EXPECT_EQ(0x80000053u, Record().regs.mbStatus);
            EXPECT_EQ(STATE_HLINIT_START, Record().state.deviceState);
        }
    }
}

TEST_F(Initialize, UnacknowledgedCommandTimesOutAfterTwelveHundredPolls) {
    ASSERT_EQ(TS770_ERROR_NONE, Open());
    adapter.SetRecording(false);
    // The flash reads are acknowledged; only the initialisation command stays silent.
    inst.OnCommand(0x200, [](sim::Instrument& i, uint16_t, const uint8_t*, uint16_t) {
        // The handler only arms the never-ack mode and returns 0. The polls the library makes
        // afterwards are counted by the instrument.
        i.SetAckAfterPolls(sim::kNeverAck);
        return 0u;
    });
    EXPECT_EQ(TS770_ERROR_MB_ACK_TIMEOUT, TS770_Initialize(kDev, MODE_HIST, 0));
    // The library stops after exactly 1200 polls and reports a timeout.
    EXPECT_EQ(1200, inst.PollsSinceCommand());
}

// ---- ready bit ------------------------------------------------------------------------

// The ready bit is polled until it comes, at most 100 times; initialisation goes on
// either way.
TEST_F(Initialize, WaitsForTheReadyBitAtMostOneHundredPolls) {
    const struct {
        int readyAfter, polls;
    } cases[] = {{3, 3}, {1, 1}, {sim::ModuleController::kNeverReady, 100}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.readyAfter);
        device.Module().SetReadyAfterPolls(inst, c.readyAfter);
        const int before = device.Module().StatusPolls();
        ASSERT_EQ(TS770_ERROR_NONE, OpenAndInit());
        EXPECT_EQ(c.polls, device.Module().StatusPolls() - before);
    }
}

TEST_F(Initialize, FailedStatusReadReleasesTheLock) {
    ASSERT_EQ(TS770_ERROR_NONE, Open());
    device.Module().SetReadyAfterPolls(inst, 3);
    // The second read of address 0x00 fails while the library waits for a ready bit due on the
    // third read.
    inst.FailAccess(0x00, sim::Access::Read, 2);
    EXPECT_EQ(TS770_ERROR_USB_VCMD_FAIL, TS770_Initialize(kDev, MODE_HIST, 0));
    EXPECT_EQ(0, Record().apiLock.load());
}

// ---- state walk, recorded line, debug report ----------------------------------------

TEST_F(Initialize, FailureAtEachStateCarriesTheLine) {
    // State 2: before the command; 3: the command itself; 4: after its acknowledgement.
    ASSERT_EQ(TS770_ERROR_NONE, Open());
    // Firmware 0.29 fails in state 2, STATE_INITIALIZING, before the command is sent.
    device.SetFirmwareVersion(0, 29);
    ASSERT_EQ(TS770_ERROR_DEVICE_VERSION_MISMATCH, TS770_Initialize(kDev, MODE_HIST, 0));
    const int line2 = Record().state.lastErrorLine;
    EXPECT_EQ(STATE_INITIALIZING, Record().state.deviceState);
    EXPECT_EQ(TS770_ERROR_DEVICE_VERSION_MISMATCH, Record().state.lastErrorCode);
    std::string report = DebugInfo();
    EXPECT_NE(std::string::npos, report.find("at line: " + std::to_string(line2) + " \n"));
    EXPECT_NE(std::string::npos, report.find("occurred in: TS770_Initialize \n"));

    device.SetFirmwareVersion(0, 30);
    // A forced answer of 0x10 fails the command in state 3 and appears in the report as 80000010.
    inst.SetCommandResult(0x200, 0x10);
    ASSERT_EQ(TS770_ERROR_MB_ACK_FAIL, TS770_Initialize(kDev, MODE_T2, 0));
    const int line3 = Record().state.lastErrorLine;
    EXPECT_EQ(STATE_HLINIT_START, Record().state.deviceState);
    report = DebugInfo();
    EXPECT_NE(std::string::npos, report.find("at line: " + std::to_string(line3) + " \n"));
    EXPECT_NE(std::string::npos, report.find("last MB_Ack return code: 80000010\n"));
    // The two failures are recorded at different lines.
    EXPECT_NE(line2, line3);

    inst.ClearCommandResults();
    sim::ModuleInfo info;
    // An interface version that is too high fails after the acknowledgement, in state 4. The
    // report then shows the requested mode 3.
    info.interfaceVersion = 0x00060002;
    device.Module().SetModuleInfo(info);
    ASSERT_EQ(TS770_ERROR_MODFWVER_TOO_HIGH, TS770_Initialize(kDev, MODE_T3, 0));
    EXPECT_EQ(STATE_HLINIT_DONE, Record().state.deviceState);
    report = DebugInfo();
    EXPECT_NE(std::string::npos,
              report.find("at line: " + std::to_string(Record().state.lastErrorLine) + " \n"));
    EXPECT_NE(std::string::npos, report.find("in mode: 3 = MODE_T3\n"));
}

TEST_F(Initialize, SuccessReportHasNoLine) {
    ASSERT_EQ(TS770_ERROR_NONE, OpenAndInit());
    const std::string report = DebugInfo();
    // The report begins with "last error: NONE" and has neither a line nor a function entry.
    EXPECT_EQ(0u, report.find("last error: NONE \n"));
    EXPECT_EQ(std::string::npos, report.find("at line"));
    EXPECT_EQ(std::string::npos, report.find("occurred in"));
}

// ---- reset of the per-device state ----------------------------------------------------

TEST_F(Initialize, ResetsThePerDeviceState) {
    ASSERT_EQ(TS770_ERROR_NONE, Open());
    StateBlock& s = Record().state;
    s.sysErrorCaptured = 1;
    s.warnings = 0xFF;
    s.measControl = 3;
    s.stopOnOverflow = 1;
    s.binSteps = 2;
    s.startEdge = s.stopEdge = 0;
    s.stopCount = 5;
    s.syncDivider = 8;
    s.syncTrgMode = 1;
    s.inputTrgMode[0] = s.inputTrgMode[1] = 1;
    s.startTimeMs = s.stopTimeMs = 7;
    s.binning = 3;  // kept
    Record().snapshot.syncDivider = 4;
    Record().threadStopReason = 2;
    // Fills the last bin of the second channel's histogram, to show that the whole histogram is
    // cleared.
    Record().histogram[1][MAXHISTLEN - 1] = 9;
    ASSERT_EQ(TS770_ERROR_NONE, TS770_Initialize(kDev, MODE_HIST, 0));
    EXPECT_EQ(0, s.sysErrorCaptured);
    EXPECT_EQ(0u, s.warnings);
    EXPECT_EQ(0, s.measControl);
    EXPECT_EQ(0, s.stopOnOverflow);
    // binSteps goes back to 24, both edges to 1, and stopCount to all ones.
    EXPECT_EQ(24, s.binSteps);
    EXPECT_EQ(1, s.startEdge);
    EXPECT_EQ(1, s.stopEdge);
    EXPECT_EQ(0xFFFFFFFFu, s.stopCount);
    EXPECT_EQ(1, s.syncDivider);
    EXPECT_EQ(0, s.syncTrgMode);
    EXPECT_EQ(0, s.inputTrgMode[1]);
    EXPECT_EQ(0.0, s.startTimeMs);
    EXPECT_EQ(3, s.binning);
    EXPECT_EQ(0, Record().snapshot.syncDivider);
    EXPECT_EQ(0, Record().threadStopReason);
    EXPECT_EQ(0u, Record().histogram[1][MAXHISTLEN - 1]);
    EXPECT_EQ(DFLTHISTLEN, s.histLen);
    // hwInfoWord is read again and is 1 with the default flash content.
    EXPECT_EQ(1u, s.hwInfoWord);
}

TEST_F(Initialize, FailedReinitialisationKeepsTheInitialisedFlag) {
    ASSERT_EQ(TS770_ERROR_NONE, OpenAndInit());
    device.SetBulkMaxPacket(64);
    // After a reinitialisation refused for full speed, initialised stays 1 while binSteps reads 23
    // and hwInfoWord reads 0.
    ASSERT_EQ(TS770_ERROR_USB_HISPEED_FAIL, TS770_Initialize(kDev, MODE_T2, 0));
    EXPECT_EQ(1, Record().initialised);
    EXPECT_EQ(23, Record().state.binSteps);
    EXPECT_EQ(0u, Record().state.hwInfoWord);
}

// ---- a failure never leaves a lock held ---------------------------------------------

struct Fault {
    uint16_t address;
    sim::Access access;
    int nth;
    int expected;
};

class InitializeFaults : public Initialize, public ::testing::WithParamInterface<Fault> {};

TEST_P(InitializeFaults, ReleaseEveryLock) {
    ASSERT_EQ(TS770_ERROR_NONE, Open());
    // Fails the nth access of the given kind at the given address. Each step must leave both locks
    // free and the initialised flag at 0, record the error and its line, and allow a plain retry
    // to succeed.
    inst.FailAccess(GetParam().address, GetParam().access, GetParam().nth);
    EXPECT_EQ(GetParam().expected, TS770_Initialize(kDev, MODE_T2, REFSRC_EXTERNAL_10MHZ));
    EXPECT_EQ(0, Record().apiLock.load());
    EXPECT_EQ(0, Record().acqLock.load());
    EXPECT_EQ(0, Record().initialised);
    EXPECT_GT(Record().state.lastErrorLine, 0);
    EXPECT_EQ(GetParam().expected, Record().state.lastErrorCode);
    // The device is usable again at once.
    EXPECT_EQ(TS770_ERROR_NONE, TS770_Initialize(kDev, MODE_T2, REFSRC_EXTERNAL_10MHZ));
}

INSTANTIATE_TEST_SUITE_P(
    Steps, InitializeFaults,
    ::testing::Values(Fault{0x48, sim::Access::Read, 1, TS770_ERROR_USB_VCMD_FAIL},
                      Fault{0x78, sim::Access::Read, 1, TS770_ERROR_USB_VCMD_FAIL},
                      Fault{0x00, sim::Access::Read, 1, TS770_ERROR_USB_VCMD_FAIL},
                      Fault{0x700, sim::Access::Write, 1, TS770_ERROR_EEPROM_F01},
                      Fault{0x700, sim::Access::Write, 3, TS770_ERROR_EEPROM_F07},
                      Fault{0x104, sim::Access::Write, 117, TS770_ERROR_USB_VCMD_FAIL},
                      Fault{0x200, sim::Access::Write, 1, TS770_ERROR_USB_VCMD_FAIL},
                      Fault{0x704, sim::Access::Read, 117, TS770_ERROR_USB_VCMD_FAIL},
                      Fault{0x04, sim::Access::Write, 1, TS770_ERROR_USB_VCMD_FAIL},
                      Fault{0x44, sim::Access::Write, 1, TS770_ERROR_USB_VCMD_FAIL},
                      Fault{0x244, sim::Access::Write, 1, TS770_ERROR_USB_VCMD_FAIL},
                      Fault{0x25C, sim::Access::Write, 2, TS770_ERROR_USB_VCMD_FAIL}));

TEST_F(Initialize, TransportSlotFailures) {
    ASSERT_EQ(TS770_ERROR_NONE, Open());
    // Each failed transport slot maps to its own error code, and the lock is free after the last
    // one.
    adapter.FailSlot(sim::kSlotGetMaxPacketSize, kDev, kUsbBadEndpoint);
    EXPECT_EQ(TS770_ERROR_USB_GETIFINFO_FAIL, TS770_Initialize(kDev, MODE_HIST, 0));
    adapter.FailSlot(sim::kSlotGetFwVersion, kDev, kUsbDescriptorFail);
    EXPECT_EQ(TS770_ERROR_DEVICE_GETVERSION_FAIL, TS770_Initialize(kDev, MODE_HIST, 0));
    adapter.FailSlot(sim::kSlotGetStringDescriptor, kDev, kUsbDescriptorFail);
    EXPECT_EQ(TS770_ERROR_USB_VCMD_FAIL, TS770_Initialize(kDev, MODE_HIST, 0));
    EXPECT_EQ(0, Record().apiLock.load());
}

TEST_F(Initialize, MarkerAndChannelAcknowledgementFailures) {
    ASSERT_EQ(TS770_ERROR_NONE, Open());
    // A rejected marker word fails in STATE_HLINIT_DONE. A rejected channel-enable word also
    // fails, and the lock is left free.
    inst.SetCommandResult(0x244, 0x7);
    EXPECT_EQ(TS770_ERROR_MB_ACK_FAIL, TS770_Initialize(kDev, MODE_HIST, 0));
    EXPECT_EQ(STATE_HLINIT_DONE, Record().state.deviceState);
    inst.ClearCommandResults();
    inst.SetCommandResult(0x25C, 0x7);
    EXPECT_EQ(TS770_ERROR_MB_ACK_FAIL, TS770_Initialize(kDev, MODE_HIST, 0));
    EXPECT_EQ(0, Record().apiLock.load());
}

}  // namespace
