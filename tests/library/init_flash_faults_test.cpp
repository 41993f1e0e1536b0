// Every flash record that TS770_Initialize checks, broken in every checked way, gives
// its own code; and the initialisation never gets past a broken record.

#include <gtest/gtest.h>

#include <string>

#include "tessarin_fixture.h"
#include "ts770lib.h"

namespace {

using sim::FlashLayout;

// The ways a record is damaged: a page read that fails, an erased record, a wrong CRC, a kind word
// the record must not carry, or module records whose version disagrees with the gateware's.
enum class Break { ReadFails, Erased, Crc, ForeignKind, Version };

// The name becomes the test's suffix, the record is the simulator's record index, and expected is
// the code OpenAndInit must return.
struct FlashFault {
    const char* name;
    int record;
    Break how;
    int expected;
};

class InitFlashFaults : public TessarinFixture, public ::testing::WithParamInterface<FlashFault> {
  protected:
    // Records start after one bank of kBankSize bytes, each in its own 8192-byte slot, and pages
    // are 512 bytes. For example, record 3 starts on page kBankSize/512 + 48.
    uint32_t FirstPage(int record) const {
        return (sim::FlashMemory::kBankSize + static_cast<uint32_t>(record) * 8192u) / 512u;
    }
};

TEST_P(InitFlashFaults, GivesItsOwnCode) {
    const FlashFault& f = GetParam();
    const int size = sim::Tessarin770::RecordSize(f.record);
    switch (f.how) {
        // (size + 511) / 512 rounds the size up to whole pages, and minus one picks the last of
        // them. A 600-byte record, for example, has 2 pages, and its second page fails.
        case Break::ReadFails:
            // A late page of the big records, so that the code is not the first page's.
            device.Flash().FailPage(FirstPage(f.record) +
                                    static_cast<uint32_t>((size + 511) / 512 - 1));
            break;
        case Break::Erased:
            device.EraseRecord(f.record, size);
            break;
        case Break::Crc:
            device.BreakCrc(f.record);
            break;
        case Break::ForeignKind:
            // Every record broken this way gives DEVICE_VERSION_MISMATCH instead of an EEPROM code
            // of its own.
            device.SetKindWord(f.record, 0x00060001, true);
            break;
        case Break::Version:
            device.Content().gatewareMinor = 3;  // module records say 2.3 ...
            device.RewriteFlash();
            device.SetGatewareWord(2, 4);                        // ... the gateware says 2.4
            device.Flash().Memory().RecordBytes(0, 0)[136] = 4;  // kind-0 record agrees
            // Resealing over kKind0Size bytes after the edit keeps the CRC correct, so the version
            // disagreement is the only fault left.
            device.Flash().Memory().SealRecord(0, 0, FlashLayout::kKind0Size);
            break;
    }
    // After the code itself, these checks require the failure to leave nothing half done. The last
    // error text is the code's name, the device stays in STATE_INITIALIZING and not initialised,
    // the API lock is free, and no init command reached the module.
    EXPECT_EQ(f.expected, OpenAndInit());
    char name[40];
    TS770_GetErrorString(name, f.expected);
    EXPECT_EQ(std::string(name), LastError());
    EXPECT_EQ(STATE_INITIALIZING, Record().state.deviceState);
    EXPECT_EQ(0, Record().initialised);
    EXPECT_EQ(0, Record().apiLock.load());
    EXPECT_TRUE(device.Module().InitCommands().empty());
}

// The lambda makes each case's name the test suffix, for example
// Records/InitFlashFaults.GivesItsOwnCode/CalibCrc. The module cases use records 16, 18 and 20.
INSTANTIATE_TEST_SUITE_P(
    Records, InitFlashFaults,
    ::testing::Values(
        FlashFault{"HwInfoRead", 1, Break::ReadFails, TS770_ERROR_EEPROM_F01},
        FlashFault{"HwInfoErased", 1, Break::Erased, TS770_ERROR_EEPROM_F02},
        FlashFault{"HwInfoCrc", 1, Break::Crc, TS770_ERROR_EEPROM_F03},
        FlashFault{"HwInfoKind", 1, Break::ForeignKind, TS770_ERROR_DEVICE_VERSION_MISMATCH},
        FlashFault{"Kind3Read", 2, Break::ReadFails, TS770_ERROR_EEPROM_F04},
        FlashFault{"Kind3Erased", 2, Break::Erased, TS770_ERROR_EEPROM_F05},
        FlashFault{"Kind3Crc", 2, Break::Crc, TS770_ERROR_EEPROM_F06},
        FlashFault{"Kind3Kind", 2, Break::ForeignKind, TS770_ERROR_DEVICE_VERSION_MISMATCH},
        FlashFault{"Kind0Read", 0, Break::ReadFails, TS770_ERROR_EEPROM_F07},
        FlashFault{"Kind0Erased", 0, Break::Erased, TS770_ERROR_EEPROM_F08},
        FlashFault{"Kind0Crc", 0, Break::Crc, TS770_ERROR_EEPROM_F09},
        FlashFault{"Kind0Kind", 0, Break::ForeignKind, TS770_ERROR_DEVICE_VERSION_MISMATCH},
        FlashFault{"Module0Read", 16, Break::ReadFails, TS770_ERROR_EEPROM_F10},
        FlashFault{"Module1Erased", 18, Break::Erased, TS770_ERROR_EEPROM_F11},
        FlashFault{"Module2Crc", 20, Break::Crc, TS770_ERROR_EEPROM_F12},
        FlashFault{"Module1Kind", 18, Break::ForeignKind, TS770_ERROR_DEVICE_VERSION_MISMATCH},
        FlashFault{"ModuleVersion", 16, Break::Version, TS770_ERROR_NOT_CALIBRATED},
        FlashFault{"CalibRead", 3, Break::ReadFails, TS770_ERROR_EEPROM_F13},
        FlashFault{"CalibErased", 3, Break::Erased, TS770_ERROR_EEPROM_F14},
        FlashFault{"CalibCrc", 3, Break::Crc, TS770_ERROR_EEPROM_F15},
        FlashFault{"CalibKind", 3, Break::ForeignKind, TS770_ERROR_DEVICE_VERSION_MISMATCH}),
    [](const ::testing::TestParamInfo<FlashFault>& info) { return std::string(info.param.name); });

TEST_F(TessarinFixture, SecondModuleRecordAloneOutOfDateIsNotCalibrated) {
    uint8_t* r = device.Flash().Memory().RecordBytes(0, 18);
    // Only byte 8 of record 18 changes. Sealing it gives a CRC-valid record whose version alone
    // disagrees.
    r[8] = 3;  // version 2.3 in record 18 only, with a correct CRC
    device.Flash().Memory().SealRecord(0, 18, FlashLayout::kModuleFwSize);
    EXPECT_EQ(TS770_ERROR_NOT_CALIBRATED, OpenAndInit());
}

TEST_F(TessarinFixture, UnobtainableBankBaseIsAReadFailureOfTheFirstRecord) {
    // When the bank base cannot be obtained, the failure is reported as F01, the read-failure code
    // of the hardware-info record, which the table lists first.
    device.Flash().FailBankQuery(0x21);
    EXPECT_EQ(TS770_ERROR_EEPROM_F01, OpenAndInit());
}

}  // namespace
