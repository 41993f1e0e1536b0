// The simulated instrument's core: register file, mailbox, extension points, faults.
#include "instrument.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

namespace {

using sim::Access;
using sim::Instrument;

// Register access uses request 0xE3 with the register address as value; the result is the byte
// count or -1.
int Read32(Instrument& inst, uint16_t address, uint32_t* value) {
    return inst.ControlIn(0xE3, address, 0, reinterpret_cast<uint8_t*>(value), 4);
}
int Write32(Instrument& inst, uint16_t address, uint32_t value) {
    return inst.ControlOut(0xE3, address, 0, reinterpret_cast<const uint8_t*>(&value), 4);
}

// A 16-byte write at 0x704 fills registers 0x704 to 0x710, so 0x708 holds bytes 5 to 8, read back
// as 0x08070605.
TEST(InstrumentTest, RegistersKeepWhatIsWritten) {
    Instrument inst;
    uint8_t block[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    EXPECT_EQ(inst.ControlOut(0xE3, 0x704, 0, block, 16), 16);
    uint8_t back[16] = {};
    EXPECT_EQ(inst.ControlIn(0xE3, 0x704, 0, back, 16), 16);
    EXPECT_EQ(std::memcmp(block, back, 16), 0);
    EXPECT_EQ(inst.Peek32(0x708), 0x08070605u);
    // One block write adds one history entry under its start address only.
    EXPECT_EQ(inst.Writes(0x704).size(), 1u);
}

TEST(InstrumentTest, TransfersOutsideTheRegisterSpaceStall) {
    Instrument inst;
    uint8_t page[512];
    EXPECT_EQ(inst.ControlIn(0xE3, 0xF00, 0, page, 512), -1);
    EXPECT_EQ(inst.ControlIn(0x77, 0x0, 0, page, 4), -1);    // unknown request
    EXPECT_EQ(inst.ControlOut(0xE4, 0, 0, nullptr, 0), -1);  // no FIFO yet
}

// With three polls, status at 0x104 reads 0 on polls 1 and 2 and has its top bit set on poll 3.
TEST(InstrumentTest, MailboxAcknowledgesOnTheConfiguredPoll) {
    Instrument inst;
    inst.SetAckAfterPolls(3);
    // Status is cleared first; the write to 0x214 then starts the command whose acknowledge is
    // counted.
    ASSERT_EQ(Write32(inst, 0x104, 0), 4);
    ASSERT_EQ(Write32(inst, 0x214, 2), 4);
    uint32_t status = 0xFFFFFFFF;
    for (int poll = 1; poll <= 2; ++poll) {
        ASSERT_EQ(Read32(inst, 0x104, &status), 4);
        EXPECT_EQ(status, 0u) << poll;
    }
    ASSERT_EQ(Read32(inst, 0x104, &status), 4);
    EXPECT_EQ(status, 0x80000000u);
    EXPECT_EQ(inst.PollsSinceCommand(), 3);
    Write32(inst, 0x104, 0);  // clear
    Read32(inst, 0x104, &status);
    EXPECT_EQ(status, 0u);
    // Only the command register appears in the log; the writes to the status register do not.
    EXPECT_EQ(inst.CommandLog(), std::vector<uint16_t>{0x214});
}

TEST(InstrumentTest, MailboxCanNeverAcknowledge) {
    Instrument inst;
    inst.SetAckAfterPolls(sim::kNeverAck);
    Write32(inst, 0x204, 0);
    uint32_t status = 1;
    for (int i = 0; i < 500; ++i) Read32(inst, 0x104, &status);
    EXPECT_EQ(status, 0u);
}

// 0x200 never acknowledges, yet the later command 0x244 uses the default of two polls: its first
// poll reads 0 and its second acknowledges.
TEST(InstrumentTest, OneRegisterCanHaveItsOwnLatency) {
    Instrument inst;
    inst.SetAckAfterPolls(2);
    inst.SetCommandAckAfterPolls(0x200, sim::kNeverAck);
    uint32_t status = 0;
    Write32(inst, 0x200, 5);
    for (int i = 0; i < 20; ++i) Read32(inst, 0x104, &status);
    EXPECT_EQ(status, 0u);
    Write32(inst, 0x244, 0);
    Read32(inst, 0x104, &status);
    EXPECT_EQ(status, 0u);
    Read32(inst, 0x104, &status);
    EXPECT_EQ(status, 0x80000000u);
}

TEST(InstrumentTest, WriteHistoryStaysBounded) {
    Instrument inst;
    // Three times the limit: the history keeps the newest writes, while AccessCount still counts
    // all of them.
    for (uint32_t i = 0; i < 3 * sim::kWriteHistoryLimit; ++i) Write32(inst, 0x214, i);
    auto writes = inst.Writes(0x214);
    EXPECT_LE(writes.size(), sim::kWriteHistoryLimit);
    uint32_t last = 0;
    std::memcpy(&last, writes.back().data(), 4);
    EXPECT_EQ(last, 3 * sim::kWriteHistoryLimit - 1);
    EXPECT_LE(inst.CommandLog().size(), sim::kWriteHistoryLimit);
    EXPECT_EQ(inst.AccessCount(0x214, Access::Write),
              static_cast<int>(3 * sim::kWriteHistoryLimit));
}

TEST(InstrumentTest, CommandResultsComeFromHandlersOrAreForced) {
    Instrument inst;
    // The handler's return value becomes the low bits of the status after the acknowledge bit,
    // e.g. bank 5 gives 0x80000021, and it writes its answer to 0x704 first.
    inst.OnCommand(0x300, [](Instrument& i, uint16_t, const uint8_t* data, uint16_t) {
        uint32_t bank;
        std::memcpy(&bank, data, 4);
        i.Poke32(0x704, 0x40000 * bank);  // the answer
        return bank > 1 ? 0x21u : 0u;
    });
    uint32_t status = 0, answer = 0;
    Write32(inst, 0x300, 1);
    Read32(inst, 0x104, &status);
    Read32(inst, 0x704, &answer);
    EXPECT_EQ(status, 0x80000000u);
    EXPECT_EQ(answer, 0x40000u);
    Write32(inst, 0x300, 5);
    Read32(inst, 0x104, &status);
    EXPECT_EQ(status, 0x80000021u);
    // A forced result overrides the handler; after ClearCommandResults the handler decides again,
    // and bank 0 gives 0.
    inst.SetCommandResult(0x300, 0x53);
    Write32(inst, 0x300, 0);
    Read32(inst, 0x104, &status);
    EXPECT_EQ(status, 0x80000053u);
    inst.ClearCommandResults();
    Write32(inst, 0x300, 0);
    Read32(inst, 0x104, &status);
    EXPECT_EQ(status, 0x80000000u);
}

TEST(InstrumentTest, EveryLibraryCommandRegisterIsAMailboxCommand) {
    Instrument inst;
    for (uint16_t a : {0x200, 0x204, 0x214, 0x218, 0x228, 0x22C, 0x230, 0x234, 0x244, 0x25C, 0x268,
                       0x280, 0x290, 0x294, 0x29C, 0x300, 0x304, 0x308, 0x700}) {
        EXPECT_TRUE(inst.IsCommandRegister(a)) << std::hex << a;
    }
    for (uint16_t a : {0x00, 0x04, 0x08, 0x44, 0x104, 0x704}) {
        EXPECT_FALSE(inst.IsCommandRegister(a)) << std::hex << a;
    }
}

TEST(InstrumentTest, ReadAndWriteHandlersAndOtherRequests) {
    Instrument inst;
    int elapsed = 0;
    // The read handler runs before the value is returned, so the second read sees 2 * 10 = 20.
    inst.OnRead(0x28, [&](Instrument& i, uint16_t address, uint16_t) {
        i.Poke32(address, static_cast<uint32_t>(++elapsed * 10));
    });
    uint32_t v = 0;
    Read32(inst, 0x28, &v);
    Read32(inst, 0x28, &v);
    EXPECT_EQ(v, 20u);
    uint32_t armed = 0;
    inst.OnWrite(0x08, [&](Instrument&, uint16_t, const uint8_t* data, uint16_t) {
        std::memcpy(&armed, data, 4);
    });
    Write32(inst, 0x08, 3);
    EXPECT_EQ(armed, 3u);
    int resets = 0;
    // A request handler replaces the stall of 0xE4, and its return value becomes the result of
    // ControlOut.
    inst.OnRequest(0xE4, [&](Instrument&, bool, uint16_t, uint16_t, uint8_t*, uint16_t) {
        ++resets;
        return 0;
    });
    EXPECT_EQ(inst.ControlOut(0xE4, 0, 0, nullptr, 0), 0);
    EXPECT_EQ(resets, 1);
}

// nth is the 1-based access that fails first and count is how many fail in a row, e.g. nth 3 with
// count 2 fails accesses 3 and 4.
struct FaultCase {
    uint16_t rule;
    Access access;
    int nth;
    int count;
    std::vector<int> expected;  // results of five reads of 0x3C (or writes to 0x44)
};

TEST(InstrumentTest, FailsTheChosenAccesses) {
    const FaultCase cases[] = {
        {0x3C, Access::Read, 1, 1, {-1, 4, 4, 4, 4}},
        {0x3C, Access::Read, 3, 2, {4, 4, -1, -1, 4}},
        {sim::kAnyRegister, Access::Read, 2, 1, {4, -1, 4, 4, 4}},
        {0x3C, Access::Write, 1, 1, {4, 4, 4, 4, 4}},  // other direction
        {0x48, Access::Read, 1, 5, {4, 4, 4, 4, 4}},   // other register
        {0x44, Access::Write, 2, 1, {4, -1, 4, 4, 4}},
    };
    // A new instrument for each case, so access counts start from zero.
    for (const FaultCase& c : cases) {
        Instrument inst;
        inst.FailAccess(c.rule, c.access, c.nth, c.count);
        std::vector<int> got;
        for (int i = 0; i < 5; ++i) {
            uint32_t v = 0;
            // Rule 0x44 is tested with writes; every other rule, kAnyRegister included, is tested
            // with reads of 0x3C.
            got.push_back(c.rule == 0x44 ? Write32(inst, 0x44, 7) : Read32(inst, 0x3C, &v));
        }
        EXPECT_EQ(got, c.expected) << std::hex << c.rule << " nth " << c.nth;
    }
}

TEST(InstrumentTest, FailedWriteStoresNothingAndStartsNoCommand) {
    Instrument inst;
    inst.FailAccess(0x214, Access::Write);
    EXPECT_EQ(Write32(inst, 0x214, 4), -1);
    EXPECT_EQ(inst.Peek32(0x214), 0u);
    EXPECT_TRUE(inst.CommandLog().empty());
    // The failed write is still counted as an access.
    EXPECT_EQ(inst.AccessCount(0x214, Access::Write), 1);
}

TEST(InstrumentTest, UnpluggedInstrumentFailsEverything) {
    Instrument inst;
    inst.Unplug();
    uint32_t v = 0;
    uint8_t buf[64];
    EXPECT_FALSE(inst.Connected());
    EXPECT_EQ(Read32(inst, 0x00, &v), -1);
    EXPECT_EQ(Write32(inst, 0x04, 256), -1);
    EXPECT_EQ(inst.BulkIn(buf, sizeof buf), -1);
    // Replug restores access, and register reads succeed again.
    inst.Replug();
    EXPECT_EQ(Read32(inst, 0x00, &v), 4);
}

// Hands out at most 16 bytes per call, numbered on from the last byte it gave.
class CountingSource : public sim::BulkSource {
  public:
    long Read(uint8_t* data, size_t capacity) override {
        size_t n = capacity < 16 ? capacity : 16;
        for (size_t i = 0; i < n; ++i) data[i] = static_cast<uint8_t>(next_++);
        return static_cast<long>(n);
    }
    int next_ = 0;
};

TEST(InstrumentTest, BulkInComesFromTheSourceInWholeRecords) {
    Instrument inst;
    uint8_t buf[32] = {};
    // With no source set, BulkIn reports nothing ready rather than failing.
    EXPECT_EQ(inst.BulkIn(buf, sizeof buf), 0);  // no source: nothing ready
    auto source = std::make_shared<CountingSource>();
    inst.SetBulkSource(source);
    // A capacity of 7 is cut to 4, one whole record, so bytes 0 to 3 are used and the next read
    // starts at 4.
    EXPECT_EQ(inst.BulkIn(buf, 7), 4);  // whole records only
    EXPECT_EQ(inst.BulkIn(buf, 32), 16);
    EXPECT_EQ(buf[0], 4);
    // As the results show, the second read after this call fails and the one after that delivers
    // again.
    inst.FailBulkIn(2);
    EXPECT_EQ(inst.BulkIn(buf, 32), 16);
    EXPECT_EQ(inst.BulkIn(buf, 32), -1);
    EXPECT_EQ(inst.BulkIn(buf, 32), 16);
}

}  // namespace
