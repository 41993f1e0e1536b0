// Flash records: the record check, the page protocol and its error codes, the bank
// base cache, against the simulated instrument's flash.

#include "flash_records.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "crc32.h"
#include "tessarin_fixture.h"

namespace {

using sim::FlashLayout;

// ---- the check of a record's bytes ----------------------------------------------------

std::vector<uint8_t> SealedRecord(const FlashRecordSpec& spec) {
    // Fills the record with 0x5A, puts the kind word little-endian in bytes 4..7, then the CRC32
    // of bytes 4 to the end little-endian in bytes 0..3. A 148-byte record has 144 bytes covered
    // by its CRC.
    std::vector<uint8_t> r(static_cast<size_t>(spec.size), 0x5A);
    for (int i = 0; i < 4; ++i) r[4 + i] = static_cast<uint8_t>(spec.kindWord >> (8 * i));
    const uint32_t crc = Crc32(r.data() + 4, static_cast<unsigned>(spec.size - 4));
    for (int i = 0; i < 4; ++i) r[i] = static_cast<uint8_t>(crc >> (8 * i));
    return r;
}

// Overwrites only the kind word and does not reseal, so the stored CRC no longer matches.
void PutKind(std::vector<uint8_t>& r, uint32_t kind) {
    for (int i = 0; i < 4; ++i) r[4 + i] = static_cast<uint8_t>(kind >> (8 * i));
}

// The expected layout of one record kind: its record number, kind word, size in bytes and its
// three error codes.
struct KindRow {
    FlashRecordKind kind;
    int record;
    uint32_t kindWord;
    int size;
    // Codes for a failed read, an erased record and a bad CRC, in that order.
    int read, empty, crc;
};

// Runs both checks below once per KindRow.
class FlashSpecTable : public ::testing::TestWithParam<KindRow> {};

TEST_P(FlashSpecTable, LayoutAndCodes) {
    const KindRow& row = GetParam();
    const FlashRecordSpec& spec = FlashSpec(row.kind);
    EXPECT_EQ(row.record, spec.recordNumber);
    EXPECT_EQ(row.kindWord, spec.kindWord);
    EXPECT_EQ(row.size, spec.size);
    EXPECT_EQ(row.read, spec.errReadFailed);
    EXPECT_EQ(row.empty, spec.errEmpty);
    EXPECT_EQ(row.crc, spec.errCrc);
}

// The record check tests for an erased kind word first, then a foreign kind word, then the CRC.
TEST_P(FlashSpecTable, ChecksInOrderEmptyKindCrc) {
    const FlashRecordSpec& spec = FlashSpec(GetParam().kind);
    std::vector<uint8_t> r = SealedRecord(spec);
    EXPECT_EQ(0, CheckFlashRecordBytes(r.data(), spec));

    // The last byte is covered by the CRC.
    r.back() ^= 0x80;
    EXPECT_EQ(spec.errCrc, CheckFlashRecordBytes(r.data(), spec));

    // An erased kind word wins over a wrong CRC; a foreign kind word too.
    PutKind(r, 0xFFFFFFFFu);
    EXPECT_EQ(spec.errEmpty, CheckFlashRecordBytes(r.data(), spec));
    // Flipping bit 16 turns Kind3's 0x00030001 into HwInfo's 0x00020001, for example. A foreign
    // kind gives TS770_ERROR_DEVICE_VERSION_MISMATCH rather than one of the record's own codes,
    // even while the CRC is still broken.
    PutKind(r, spec.kindWord ^ 0x00010000u);
    EXPECT_EQ(TS770_ERROR_DEVICE_VERSION_MISMATCH, CheckFlashRecordBytes(r.data(), spec));
}

// Records lie 8192 bytes apart in a bank, so the 16384-byte ModuleFw record at number 16 fills two
// record slots.
INSTANTIATE_TEST_SUITE_P(
    Kinds, FlashSpecTable,
    ::testing::Values(KindRow{FlashRecordKind::Kind0, 0, 0x00000001, 148, TS770_ERROR_EEPROM_F07,
                              TS770_ERROR_EEPROM_F08, TS770_ERROR_EEPROM_F09},
                      KindRow{FlashRecordKind::HwInfo, 1, 0x00020001, 220, TS770_ERROR_EEPROM_F01,
                              TS770_ERROR_EEPROM_F02, TS770_ERROR_EEPROM_F03},
                      KindRow{FlashRecordKind::Kind3, 2, 0x00030001, 148, TS770_ERROR_EEPROM_F04,
                              TS770_ERROR_EEPROM_F05, TS770_ERROR_EEPROM_F06},
                      KindRow{FlashRecordKind::Calibration, 3, 0x00040001, 8192,
                              TS770_ERROR_EEPROM_F13, TS770_ERROR_EEPROM_F14,
                              TS770_ERROR_EEPROM_F15},
                      KindRow{FlashRecordKind::ModuleFw, 16, 0x00050001, 16384,
                              TS770_ERROR_EEPROM_F10, TS770_ERROR_EEPROM_F11,
                              TS770_ERROR_EEPROM_F12}));

// The command sits in the top nibble, the bank in the next and the address in the low 24 bits. The
// address 0x1FFFE00 loses its bit 24 to become 0xFFFE00, and bank 0x1F keeps only its low 4 bits.
TEST(FlashCommandWord, PacksCommandBankAndAddress) {
    EXPECT_EQ(0x91040200u, FlashCommandWord(kFlashCmdReadPage, 1, 0x040200));
    EXPECT_EQ(0xA0FFFE00u, FlashCommandWord(kFlashCmdWritePage, 0, 0x1FFFE00));  // 24 bits
    EXPECT_EQ(0x7F000000u, FlashCommandWord(kFlashCmdEraseSector, 0x1F, 0));     // 4 bits
}

// ---- the page protocol against the simulated flash ------------------------------------

class FlashProtocol : public TessarinFixture {
  protected:
    // Opens the simulated device before any flash call.
    void SetUp() override {
        TessarinFixture::SetUp();
        adapter.Open(kDev);
    }
    // The simulated flash bytes, for comparing against what the library reads.
    sim::FlashMemory& Memory() { return device.Flash().Memory(); }
    // The first 512-byte page of a record. Record 1 is base/512 + 16 and record 2 is base/512 +
    // 32.
    uint32_t PageOf(int record) const {
        return (device_base_ + static_cast<uint32_t>(record) * 8192u) / 512u;
    }
    // Bank 0's base in the simulator, which the record addresses are counted from.
    uint32_t device_base_ = sim::FlashMemory::kBankSize;  // bank 0's base in the simulator
};

// Reading two records of bank 0 asks for the bank base once and keeps it in the record for the
// second read.
TEST_F(FlashProtocol, ReadsTheRecordBytesAndCachesTheBankBase) {
    std::vector<uint8_t> buffer(FlashLayout::kHwInfoSize);
    ASSERT_EQ(0, ReadFlashRecord(kDev, 0, 1, buffer.data(), FlashLayout::kHwInfoSize));
    EXPECT_EQ(0, std::memcmp(buffer.data(), Memory().RecordBytes(0, 1), buffer.size()));
    EXPECT_EQ(static_cast<int32_t>(Memory().BankBase(0)), Record().state.flashBankBase[0]);

    ASSERT_EQ(0, ReadFlashRecord(kDev, 0, 2, buffer.data(), FlashLayout::kKind3Size));
    EXPECT_EQ(1, device.Flash().BankQueries());
    // 220 bytes take one page, 148 bytes one page: pages 16 and 32 of the bank.
    EXPECT_EQ((std::vector<uint32_t>{PageOf(1), PageOf(2)}), device.Flash().PagesRead());
}

// 16384 bytes at 512 a page is 32 consecutive pages starting at PageOf(16).
TEST_F(FlashProtocol, SixteenKibRecordIsThirtyTwoPages) {
    std::vector<uint8_t> buffer(FlashLayout::kModuleFwSize);
    ASSERT_EQ(0, ReadFlashRecord(kDev, 0, 16, buffer.data(), FlashLayout::kModuleFwSize));
    EXPECT_EQ(0, std::memcmp(buffer.data(), Memory().RecordBytes(0, 16), buffer.size()));
    const std::vector<uint32_t> pages = device.Flash().PagesRead();
    ASSERT_EQ(32u, pages.size());
    EXPECT_EQ(PageOf(16), pages.front());
    EXPECT_EQ(PageOf(16) + 31, pages.back());
}

// A base of 0 is not kept as known, so each read asks the instrument again.
TEST_F(FlashProtocol, ZeroBaseIsAskedForAgain) {
    Memory().SetBankBase(0, 0);
    uint8_t buffer[512];
    ASSERT_EQ(0, ReadFlashRecord(kDev, 0, 1, buffer, 220));
    ASSERT_EQ(0, ReadFlashRecord(kDev, 0, 1, buffer, 220));
    EXPECT_EQ(2, device.Flash().BankQueries());
    EXPECT_EQ(0, Record().state.flashBankBase[0]);
}

// A cached base of 0x800*512 is used as given: record 0 starts at page 0x800 and no bank query is
// made.
TEST_F(FlashProtocol, CachedBaseIsUsedWithoutAsking) {
    Record().state.flashBankBase[0] = 0x800 * 512;
    uint8_t buffer[512];
    ReadFlashRecord(kDev, 0, 0, buffer, 148);
    EXPECT_EQ(0, device.Flash().BankQueries());
    ASSERT_FALSE(device.Flash().PagesRead().empty());
    EXPECT_EQ(0x800u, device.Flash().PagesRead().front());
}

// The failing page is PageOf(16)+17. The read returns minus that page minus 10 and zeroes the
// whole buffer, including the 17 pages already read.
TEST_F(FlashProtocol, FailedPageGivesMinusPageMinusTenAndZeros) {
    const uint32_t bad = PageOf(16) + 17;
    device.Flash().FailPage(bad);
    std::vector<uint8_t> buffer(FlashLayout::kModuleFwSize, 0xEE);
    EXPECT_EQ(-static_cast<int>(bad) - 10,
              ReadFlashRecord(kDev, 0, 16, buffer.data(), FlashLayout::kModuleFwSize));
    EXPECT_EQ(std::vector<uint8_t>(buffer.size(), 0), buffer);
    // 17 good pages plus the failed one.
    EXPECT_EQ(18u, device.Flash().PagesRead().size());  // the rest is abandoned
}

// With base 0, record 1 starts at page 16, and 1024 bytes need pages 16 and 17. Page 17 fails,
// giving -17-10 = -27.
TEST_F(FlashProtocol, PageSeventeenOfABankAtZeroIsMinusTwentySeven) {
    Memory().SetBankBase(0, 0);
    device.Flash().FailPage(17);
    uint8_t buffer[1024];
    EXPECT_EQ(-27, ReadFlashRecord(kDev, 0, 1, buffer, 1024));  // pages 16 and 17
}

// A bank query the instrument answers with 0x21 gives -1, and so does a bank that does not exist.
TEST_F(FlashProtocol, UnobtainableBaseIsMinusOne) {
    device.Flash().FailBankQuery(0x21);
    uint8_t buffer[512];
    EXPECT_EQ(-1, ReadFlashRecord(kDev, 0, 1, buffer, 220));
    EXPECT_EQ(-1, ReadFlashRecord(kDev, 2, 1, buffer, 220));  // no bank 2
}

// One register access to fail, and the code the call must return.
struct BaseFault {
    uint16_t address;
    sim::Access access;
    int expected;
};

// Runs EachStepHasItsCode once per failed step of the bank query.
class BankQueryFaults : public FlashProtocol, public ::testing::WithParamInterface<BaseFault> {};

TEST_P(BankQueryFaults, EachStepHasItsCode) {
    inst.FailAccess(GetParam().address, GetParam().access);
    int32_t base = 77;
    EXPECT_EQ(GetParam().expected, GetFlashSectorBase(kDev, 0, &base));
    // Only the last step's failure writes 0 into the output.
    if (GetParam().expected == -11) {
        EXPECT_EQ(0, base);
    }
    // A failed query leaves nothing in the cache.
    EXPECT_EQ(0, Record().state.flashBankBase[0]);
}

// The codes are -6 for the 0x104 write, -7 for the 0x300 write, -9 for the 0x104 read and -11 for
// the 0x704 read.
INSTANTIATE_TEST_SUITE_P(Steps, BankQueryFaults,
                         ::testing::Values(BaseFault{0x104, sim::Access::Write, -6},
                                           BaseFault{0x300, sim::Access::Write, -7},
                                           BaseFault{0x104, sim::Access::Read, -9},
                                           BaseFault{0x704, sim::Access::Read, -11}));

// A refused query and an acknowledgement that never comes both give -9. In the second case the
// library polls 1000 times before it gives up.
TEST_F(FlashProtocol, BankQueryWithoutAcknowledgementIsMinusNine) {
    device.Flash().FailBankQuery(0x21);
    int32_t base = 0;
    EXPECT_EQ(-9, GetFlashSectorBase(kDev, 0, &base));
    adapter.SetRecording(false);
    device.Flash().FailBankQuery(0);
    inst.SetAckAfterPolls(sim::kNeverAck);
    EXPECT_EQ(-9, GetFlashSectorBase(kDev, 0, &base));
    EXPECT_EQ(1000, inst.PollsSinceCommand());
}

// Runs EachStepHasItsCode once per failed step of a page read.
class PageReadFaults : public FlashProtocol, public ::testing::WithParamInterface<BaseFault> {};

TEST_P(PageReadFaults, EachStepHasItsCode) {
    inst.FailAccess(GetParam().address, GetParam().access);
    uint8_t buffer[512];
    EXPECT_EQ(GetParam().expected, ReadFlashPage(kDev, 0, static_cast<int>(PageOf(1)), buffer));
}

// Same steps as the bank query, except the command goes to 0x700 and gives -8.
INSTANTIATE_TEST_SUITE_P(Steps, PageReadFaults,
                         ::testing::Values(BaseFault{0x104, sim::Access::Write, -6},
                                           BaseFault{0x700, sim::Access::Write, -8},
                                           BaseFault{0x104, sim::Access::Read, -9},
                                           BaseFault{0x704, sim::Access::Read, -11}));

// A written page reads back unchanged, the command word sent is the write-page command for the
// page's byte address, and an erased sector reads as 0xFF.
TEST_F(FlashProtocol, WriteThenReadBackAndErase) {
    const int page = static_cast<int>(PageOf(10));
    uint8_t data[512];
    for (int i = 0; i < 512; ++i) data[i] = static_cast<uint8_t>(i * 7);
    ASSERT_EQ(0, WriteFlashPage(kDev, 0, page, data));
    uint8_t back[512];
    ASSERT_EQ(0, ReadFlashPage(kDev, 0, page, back));
    EXPECT_EQ(0, std::memcmp(data, back, 512));
    // The first write to 0x700 is the command word of the page write.
    const std::vector<uint8_t> word = inst.Writes(0x700).at(0);
    ASSERT_EQ(4u, word.size());
    EXPECT_EQ(FlashCommandWord(kFlashCmdWritePage, 0, static_cast<uint32_t>(page) * 512),
              FlashLe32(word.data()));

    // The erase takes a byte address, page*512, not a page number.
    ASSERT_EQ(0, EraseFlashSector(kDev, 0, static_cast<uint32_t>(page) * 512));
    ASSERT_EQ(0, ReadFlashPage(kDev, 0, page, back));
    EXPECT_EQ(std::vector<uint8_t>(512, 0xFF), std::vector<uint8_t>(back, back + 512));
}

// Each call has its own codes for a step. A failed 0x104 write, for example, is -6 for page reads
// but -2 for an erase.
TEST_F(FlashProtocol, WriteAndEraseFaults) {
    uint8_t data[512] = {};
    inst.FailAccess(0x704, sim::Access::Write);
    EXPECT_EQ(-7, WriteFlashPage(kDev, 0, 600, data));
    inst.FailAccess(0x700, sim::Access::Write);
    EXPECT_EQ(-8, WriteFlashPage(kDev, 0, 600, data));
    inst.FailAccess(0x104, sim::Access::Write);
    EXPECT_EQ(-2, EraseFlashSector(kDev, 0, 600 * 512));
    inst.FailAccess(0x700, sim::Access::Write);
    EXPECT_EQ(-3, EraseFlashSector(kDev, 0, 600 * 512));
    inst.SetCommandResult(0x700, 0x24);
    EXPECT_EQ(-4, EraseFlashSector(kDev, 0, 600 * 512));
    EXPECT_EQ(-9, WriteFlashPage(kDev, 0, 600, data));
}

// ---- the record checks -----------------------------------------------------------------

TEST_F(FlashProtocol, ModuleFirmwareVersionMustMatchTheGateware) {
    // The module firmware record must carry the gateware version 2.1 in bank 0.
    device.Content().gatewareMajor = 2;
    device.Content().gatewareMinor = 1;
    device.RewriteFlash();  // module records carry 0x0201 with correct CRCs
    EXPECT_EQ(0, CheckModuleFwRecord(kDev, 0, 2, 1));
    // A different minor version or a different bank gives TS770_ERROR_NOT_CALIBRATED.
    EXPECT_EQ(TS770_ERROR_NOT_CALIBRATED, CheckModuleFwRecord(kDev, 0, 2, 2));
    EXPECT_EQ(TS770_ERROR_NOT_CALIBRATED, CheckModuleFwRecord(kDev, 2, 1, 1));
}

TEST_F(FlashProtocol, KindThreeWithTheHardwareInfoKindIsAVersionMismatch) {
    // The Kind3 record now carries HwInfo's kind word.
    device.SetKindWord(FlashLayout::kKind3Record, 0x00020001, true);
    EXPECT_EQ(TS770_ERROR_DEVICE_VERSION_MISMATCH, CheckFlashRecordKind3(kDev, 0));
}

// An erased kind word gives F02 both with the stale CRC and after resealing, because emptiness is
// checked before the CRC.
TEST_F(FlashProtocol, ErasedHardwareInfoIsF02WhateverItsCrc) {
    uint8_t* r = Memory().RecordBytes(0, 1);
    std::memset(r + 4, 0xFF, 4);
    EXPECT_EQ(TS770_ERROR_EEPROM_F02, CheckHwInfoRecord(kDev));
    Memory().SealRecord(0, 1, 220);
    EXPECT_EQ(TS770_ERROR_EEPROM_F02, CheckHwInfoRecord(kDev));
}

// Bank 1's Kind3 record lands in slot 1 and caches bank 1's base. Slot 1 of kind0 is expected to
// hold the bytes of bank 0's record 0.
TEST_F(FlashProtocol, KindThreeOfBankOneGoesIntoSlotOne) {
    ASSERT_EQ(0, CheckFlashRecordKind3(kDev, 1));
    EXPECT_EQ(0, std::memcmp(Record().kind3[1], Memory().RecordBytes(1, 2), 148));
    EXPECT_EQ(static_cast<int32_t>(Memory().BankBase(1)), Record().state.flashBankBase[1]);
    ASSERT_EQ(0, CheckFlashRecordKind0(kDev, 1));
    EXPECT_EQ(0, std::memcmp(Record().kind0[1], Memory().RecordBytes(0, 0), 148));
}

// Eight characters leave no room for the terminator, so the text keeps seven followed by the zero.
TEST_F(FlashProtocol, SerialTextStaysTerminatedWhateverTheRecordHolds) {
    device.Content().serial = "ABCDEFGH";  // eight characters, no room for the zero
    device.RewriteFlash();
    ASSERT_EQ(0, CheckHwInfoRecord(kDev));
    EXPECT_STREQ("ABCDEFG", SerialText(Record()));
}

}  // namespace
