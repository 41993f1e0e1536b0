// The register protocol: register transfers, the mailbox handshake and its budgets,
// and the mapping of transport codes.
#include "registers.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "device_fixture.h"
#include "transport/transport_table.h"
#include "ts770lib.h"

namespace {

// Every test here starts with the simulated device already opened, so register calls reach the
// instrument without an open step of their own.
class RegistersTest : public DeviceFixture {
  protected:
    void SetUp() override {
        DeviceFixture::SetUp();
        OpenDevice();
    }
    // Counts reads logged at 0x104, the mailbox status word that MbClear writes and MbWaitAck
    // polls, so it is the budget tests' count of polls.
    int StatusReads() { return inst.AccessCount(0x104, sim::Access::Read); }
    // Starts a command on the instrument as the library would (clear, write).
    void StartCommand(uint16_t address = 0x214) {
        ASSERT_EQ(MbClear(kDev), 0);
        uint32_t word = 1;
        ASSERT_EQ(RegWrite(kDev, address, &word, 4), 0);
        // Logs, recorded adapter calls and sleeps are emptied after the command write, so later
        // counts see only the wait for the acknowledgement.
        inst.ClearLog();
        adapter.ClearCalls();
        ClearSleeps();
    }
};

// A 4-byte read is one vendor request with direction 1 (in), request 0xE3, the register address as
// value, index 0 and the length; the word comes back exactly as the instrument held it.
TEST_F(RegistersTest, ReadIsOneVendorRequestIntoTheWord) {
    inst.Poke32(0x48, 0x00021230);
    uint32_t word = 0;
    EXPECT_EQ(RegRead(kDev, 0x48, &word, 4), 0);
    EXPECT_EQ(word, 0x00021230u);
    std::vector<sim::SlotCall> calls = adapter.Calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].slot, sim::kSlotVendorRequest);
    EXPECT_EQ(calls[0].args, (std::vector<int64_t>{1, 0xE3, 0x48, 0, 4}));
}

// A write is the same request with direction 0; the caller's buffer, here 12 bytes, goes out
// unchanged and in order, with its length as the last argument.
TEST_F(RegistersTest, WriteSendsTheWordLittleEndian) {
    uint8_t word[12] = {5, 2, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8};
    EXPECT_EQ(RegWrite(kDev, 0x200, word, sizeof word), 0);
    std::vector<sim::SlotCall> calls = adapter.RegisterCalls(0x200, false);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].args, (std::vector<int64_t>{0, 0xE3, 0x200, 0, 12}));
    EXPECT_EQ(calls[0].bytes, std::vector<uint8_t>(word, word + 12));
}

// A refused read, a refused write, an unplugged instrument and a closed handle all come back as
// the same USB_VCMD_FAIL code.
TEST_F(RegistersTest, FailedTransfersAreVendorCommandFailures) {
    uint32_t word = 7;
    inst.FailAccess(0x3C, sim::Access::Read);
    EXPECT_EQ(RegRead(kDev, 0x3C, &word, 4), TS770_ERROR_USB_VCMD_FAIL);
    inst.FailAccess(0x44, sim::Access::Write);
    EXPECT_EQ(RegWrite(kDev, 0x44, &word, 4), TS770_ERROR_USB_VCMD_FAIL);
    inst.Unplug();
    EXPECT_EQ(RegRead(kDev, 0x00, &word, 4), TS770_ERROR_USB_VCMD_FAIL);
    adapter.Close(kDev);
    EXPECT_EQ(RegRead(kDev, 0x00, &word, 4), TS770_ERROR_USB_VCMD_FAIL);
}

// A back-end that counts bytes (the Windows convention) may report fewer than asked: the
// rest of the word is stale, so the read fails. 0 (the libusb convention) and the full
// count are successes.
int g_shortResult = 0;
// Replaces the transport's vendor request for one test: it fills only the first g_shortResult
// bytes with 0xA5 when that count is positive and within length, then returns the count, so the
// library sees a transfer cut short.
int ShortVendorRequest(int, int, uint8_t, uint16_t, uint16_t, uint16_t length, void* buffer) {
    if (buffer != nullptr && g_shortResult > 0 && g_shortResult <= length) {
        std::memset(buffer, 0xA5, static_cast<size_t>(g_shortResult));
    }
    return g_shortResult;
}

TEST_F(RegistersTest, ShortTransferIsAVendorCommandFailure) {
    const UsbVendorRequestFn saved = g_transport.UsbVendorRequest;
    g_transport.UsbVendorRequest = &ShortVendorRequest;
    struct Case {
        int result, expected;
    };
    // For a 4-byte word, 1 and 3 bytes are short and fail, 4 (the full count) and 0 succeed, and a
    // control failure fails; read and write are checked alike.
    for (const Case c :
         {Case{1, TS770_ERROR_USB_VCMD_FAIL}, Case{3, TS770_ERROR_USB_VCMD_FAIL}, Case{4, 0},
          Case{0, 0}, Case{kUsbControlFail, TS770_ERROR_USB_VCMD_FAIL}}) {
        SCOPED_TRACE(c.result);
        g_shortResult = c.result;
        uint32_t word = 0;
        EXPECT_EQ(RegRead(kDev, 0x3C, &word, 4), c.expected);
        EXPECT_EQ(RegWrite(kDev, 0x44, &word, 4), c.expected);
    }
    // A status read cut short ends the mailbox wait as a failure, not with stale bits.
    g_shortResult = 2;
    // The cached status already holds the acknowledgement bit, so stale bits would end the wait as
    // a success; the 2-byte read has to fail it instead.
    g_devices[kDev].regs.mbStatus = kMbAckBit;
    EXPECT_EQ(MbWaitAck(kDev, 1, 5), TS770_ERROR_USB_VCMD_FAIL);
    // Only non-fatal checks come before this, so the original vendor request is put back for the
    // tests that follow whatever the outcome.
    g_transport.UsbVendorRequest = saved;
}

// The level counts 8 KiB units and is clamped: 9 gives 9 × 8192 = 73728, anything below 8 gives
// the 64 KiB floor, anything from 512 up gives the 4 MiB ceiling, and 0xFFFE0009 reads as level 9
// because its high bits are dropped.
TEST(FifoReadBytesTest, LevelInEightKibUnitsBetween64KibAnd4Mib) {
    struct Case {
        uint32_t level;
        int bytes;
    };
    for (const Case c : {Case{0, 65536}, Case{7, 65536}, Case{8, 65536}, Case{9, 73728},
                         Case{512, 4194304}, Case{513, 4194304}, Case{0x1FFFF, 4194304},
                         Case{0xFFFE0009u, 73728}}) {  // bits above 16 are not the level
        EXPECT_EQ(FifoReadBytes(c.level), c.bytes) << c.level;
    }
}

// The FIFO reset is request 0xE4 sent out with value 0 and no data; a handler returning -1 turns
// into USB_VCMD_FAIL.
TEST_F(RegistersTest, FifoResetIsRequestE4WithoutData) {
    int resets = 0;
    inst.OnRequest(
        0xE4, [&](sim::Instrument&, bool in, uint16_t value, uint16_t, uint8_t*, uint16_t length) {
            EXPECT_FALSE(in);
            EXPECT_EQ(value, 0);
            EXPECT_EQ(length, 0);
            ++resets;
            return 0;
        });
    EXPECT_EQ(FifoResetRequest(kDev), 0);
    EXPECT_EQ(resets, 1);
    inst.OnRequest(
        0xE4, [](sim::Instrument&, bool, uint16_t, uint16_t, uint8_t*, uint16_t) { return -1; });
    EXPECT_EQ(FifoResetRequest(kDev), TS770_ERROR_USB_VCMD_FAIL);
}

// Clearing zeroes the cached status in the device record and writes four zero bytes to 0x104; if
// that write fails the result is USB_VCMD_FAIL.
TEST_F(RegistersTest, MbClearZeroesTheWordAndWritesIt) {
    Record().regs.mbStatus = 0x80000053;
    EXPECT_EQ(MbClear(kDev), 0);
    EXPECT_EQ(Record().regs.mbStatus, 0u);
    ASSERT_EQ(inst.Writes(0x104).size(), 1u);
    EXPECT_EQ(inst.Writes(0x104)[0], (std::vector<uint8_t>{0, 0, 0, 0}));
    inst.FailAccess(0x104, sim::Access::Write);
    EXPECT_EQ(MbClear(kDev), TS770_ERROR_USB_VCMD_FAIL);
}

struct BudgetCase {
    const char* name;
    int ackAfterPolls;  // sim::kNeverAck: never
    uint32_t result;    // the command's result code
    // Milliseconds slept after each status read that saw no acknowledgement.
    int pauseMs;
    // Most status reads allowed; zero or a negative count allows none.
    int tries;
    int expected;
    int reads;  // status reads made
};

// Needing 51 polls against 50 allowed times out after exactly 50 reads; result 0x53 at the
// acknowledgement gives MB_ACK_FAIL; a pause of 0 still allows all 10000 polls.
const BudgetCase kBudgetCases[] = {
    {"AckOnFirstPoll", 1, 0, 15, 50, TS770_ERROR_NONE, 1},
    {"AckOnLastAllowedPoll", 50, 0, 15, 50, TS770_ERROR_NONE, 50},
    {"AckOnePollTooLate", 51, 0, 15, 50, TS770_ERROR_MB_ACK_TIMEOUT, 50},
    {"FailOnLastAllowedPoll", 50, 0x53, 15, 50, TS770_ERROR_MB_ACK_FAIL, 50},
    {"ZeroTriesReadsNothing", 1, 0, 15, 0, TS770_ERROR_MB_ACK_TIMEOUT, 0},
    {"NegativeTriesReadsNothing", 1, 0, 0, -3, TS770_ERROR_MB_ACK_TIMEOUT, 0},
    {"NeverAcknowledged", sim::kNeverAck, 0, 15, 1200, TS770_ERROR_MB_ACK_TIMEOUT, 1200},
    {"ReferenceClockCode", 3, 0x53, 15, 1200, TS770_ERROR_MB_ACK_FAIL, 3},
    {"NoPause", 10000, 0, 0, 10000, TS770_ERROR_NONE, 10000},
};

class MailboxBudgetTest : public RegistersTest, public ::testing::WithParamInterface<BudgetCase> {};

TEST_P(MailboxBudgetTest, WaitsExactlyItsBudget) {
    const BudgetCase& c = GetParam();
    inst.SetAckAfterPolls(c.ackAfterPolls);
    inst.SetCommandResult(0x214, c.result);
    StartCommand();
    EXPECT_EQ(MbWaitAck(kDev, c.pauseMs, c.tries), c.expected);
    EXPECT_EQ(StatusReads(), c.reads);
    // One pause after each read that saw no acknowledgement.
    std::vector<int> sleeps = Sleeps();
    // On a timeout every read was followed by a pause (50 reads, 50 sleeps); when the
    // acknowledgement arrived the last read was not (50 reads, 49 sleeps); no reads means no
    // sleeps.
    int unacked = c.expected == TS770_ERROR_MB_ACK_TIMEOUT ? c.reads : c.reads - 1;
    EXPECT_EQ(static_cast<int>(sleeps.size()), unacked);
    for (int ms : sleeps) EXPECT_EQ(ms, c.pauseMs);
    if (c.expected == TS770_ERROR_MB_ACK_FAIL) {
        EXPECT_EQ(Record().regs.mbStatus, 0x80000000u | c.result);  // kept for the report
    }
}

// Each instance is named after its case's name field.
INSTANTIATE_TEST_SUITE_P(Budgets, MailboxBudgetTest, ::testing::ValuesIn(kBudgetCases),
                         [](const ::testing::TestParamInfo<BudgetCase>& info) {
                             return std::string(info.param.name);
                         });

// The instrument would acknowledge on poll 10, but the failing status read ends the wait after
// three reads instead of spending the rest of the 50 tries.
TEST_F(RegistersTest, FailedStatusReadEndsTheWaitAtOnce) {
    inst.SetAckAfterPolls(10);
    StartCommand();
    inst.FailAccess(0x104, sim::Access::Read, 3);
    EXPECT_EQ(MbWaitAck(kDev, 15, 50), TS770_ERROR_USB_VCMD_FAIL);
    EXPECT_EQ(StatusReads(), 3);
}

// The result code sits in the low 31 bits of the status word, under the acknowledgement bit, and
// the record keeps the whole word after the failure.
TEST_F(RegistersTest, AcknowledgementWith0x53IsMbAckFail) {
    inst.SetCommandResult(0x200, 0x53);
    uint8_t init[12] = {5};
    EXPECT_EQ(MbCommand(kDev, 0x200, init, 12, 15, 1200), TS770_ERROR_MB_ACK_FAIL);
    EXPECT_EQ(Record().regs.mbStatus, 0x80000053u);
    EXPECT_EQ(Record().regs.mbStatus & 0x7FFFFFFFu, 0x53u);
}

// With the acknowledgement on the second poll: one clear of 0x104, the command word written
// little-endian to 0x218, then two status reads, the last with 0x80 in its top byte, the
// acknowledgement bit with result 0.
TEST_F(RegistersTest, MbCommandClearsWritesAndWaitsInThatOrder) {
    inst.SetAckAfterPolls(2);
    uint32_t word = 3;
    EXPECT_EQ(MbCommand(kDev, 0x218, &word, 4, 15, 50), 0);
    std::vector<sim::SlotCall> calls = adapter.Calls();
    ASSERT_EQ(calls.size(), 4u);
    EXPECT_EQ(calls[0].address, 0x104);  // clear
    EXPECT_FALSE(calls[0].in);
    EXPECT_EQ(calls[1].address, 0x218);  // command
    EXPECT_FALSE(calls[1].in);
    EXPECT_EQ(calls[1].bytes, (std::vector<uint8_t>{3, 0, 0, 0}));
    EXPECT_EQ(calls[2].address, 0x104);  // polls
    EXPECT_TRUE(calls[2].in);
    EXPECT_EQ(calls[3].address, 0x104);
    EXPECT_EQ(calls[3].bytes, (std::vector<uint8_t>{0, 0, 0, 0x80}));
}

// A failed clear stops before the command word is written, and a failed command write stops before
// any status is polled.
TEST_F(RegistersTest, MbCommandStopsAtTheFirstFailure) {
    uint32_t word = 3;
    inst.FailAccess(0x104, sim::Access::Write);
    EXPECT_EQ(MbCommand(kDev, 0x218, &word, 4, 15, 50), TS770_ERROR_USB_VCMD_FAIL);
    EXPECT_TRUE(inst.Writes(0x218).empty());
    inst.FailAccess(0x218, sim::Access::Write);
    EXPECT_EQ(MbCommand(kDev, 0x218, &word, 4, 15, 50), TS770_ERROR_USB_VCMD_FAIL);
    EXPECT_EQ(StatusReads(), 0);
}

struct MapCase {
    TransportOp op;
    int result;
    int expected;
};

// The same raw result can map differently per operation, so the map takes both: kUsbDescriptorFail
// is GETVERSION_FAIL for the firmware version but VCMD_FAIL for a string descriptor. Positive
// results pass for Open and VendorRequest, kUsbAlreadyOpen counts as opened, and for IsOpen only 0
// means open.
TEST(TransportResultTest, EachOperationHasItsCode) {
    const MapCase cases[] = {
        {TransportOp::Open, 0, TS770_ERROR_NONE},
        {TransportOp::Open, 3, TS770_ERROR_NONE},
        {TransportOp::Open, kUsbAlreadyOpen, TS770_ERROR_NONE},
        {TransportOp::Open, kUsbDeviceBusy, TS770_ERROR_DEVICE_BUSY},
        {TransportOp::Open, kUsbNoDevice, TS770_ERROR_DEVICE_OPEN_FAIL},
        {TransportOp::Open, kUsbFilterMismatch, TS770_ERROR_DEVICE_OPEN_FAIL},
        {TransportOp::Open, kUsbInitFail, TS770_ERROR_DEVICE_OPEN_FAIL},
        {TransportOp::DriverVersion, -1, TS770_ERROR_USB_GETDRIVERVER_FAIL},
        {TransportOp::FwVersion, kUsbDescriptorFail, TS770_ERROR_DEVICE_GETVERSION_FAIL},
        {TransportOp::MaxPacketSize, kUsbBadEndpoint, TS770_ERROR_USB_GETIFINFO_FAIL},
        {TransportOp::StringDescriptor, kUsbDescriptorFail, TS770_ERROR_USB_VCMD_FAIL},
        {TransportOp::VendorRequest, kUsbControlFail, TS770_ERROR_USB_VCMD_FAIL},
        {TransportOp::VendorRequest, 16, TS770_ERROR_NONE},
        {TransportOp::BulkRead, -1, TS770_ERROR_USB_BULKRD_FAIL},
        {TransportOp::BulkRead, 0, TS770_ERROR_NONE},
        {TransportOp::IsOpen, kUsbNotOpen, TS770_ERROR_DEVICE_NOT_OPEN},
        {TransportOp::IsOpen, 1, TS770_ERROR_DEVICE_NOT_OPEN},
        {TransportOp::IsOpen, 0, TS770_ERROR_NONE},
        {TransportOp::StartBulkReads, -1, TS770_ERROR_BULKRDINIT_FAIL},
        {TransportOp::StartBulkReads, 0, TS770_ERROR_NONE},
    };
    for (const MapCase& c : cases) {
        EXPECT_EQ(TransportResultToCode(c.op, c.result), c.expected)
            << "op " << static_cast<int>(c.op) << " result " << c.result;
    }
}

}  // namespace
