// Read-out against the simulated instrument's registers: flags from the status and
// error bits, the SYS-ERROR capture, the counting-time status, the elapsed time,
// histograms, resolution, sync period and rates.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "atomic_word.h"
#include "device_fixture.h"
#include "ts770lib.h"

namespace {

// Checks the library's read-out calls against values poked into the simulated instrument's
// registers and into the device record the fixture exposes. SetUp opens the device, marks it
// initialised in histogramming mode and sets the USB 3 flag. Tests switch mode with
// MarkInitialised where a case needs it. Most checks trace one register value to one output:
// status and error bits to flags, warnings and the SYS-ERROR capture, the counting-time register
// to the CTC status, the acquisition register and measurement control to the elapsed time, and the
// rate registers to rates and warnings.
class ReadoutTest : public DeviceFixture {
  protected:
    void SetUp() override {
        DeviceFixture::SetUp();
        OpenDevice();
        MarkInitialised(MODE_HIST);
        Record().state.usb3 = 1;
    }
    std::string DebugInfo() {
        // The report is written into 16,384 chars and cut at its first NUL.
        std::vector<char> text(16384);
        EXPECT_EQ(TS770_GetDebugInfo(kDev, text.data()), 0);
        return text.data();
    }
};

TEST_F(ReadoutTest, FlagsFromStatusAndErrorBits) {
    struct Case {
        const char* name;
        int mode;
        uint32_t status, error;
        int flags;
    };
    // Traced from the table: status bit 4 makes the error register count. Error bits 1 and 3 give
    // FIFOFULL and SYNC_LOST, and bit 0 then adds nothing, though alone it gives SYSERROR. Bit 22
    // gives REF_LOST, bit 12 is a SYSERROR outside HIST only, and bits 24 to 31 never count.
    // Status bits 5 and 16 report dropped counts.
    const Case cases[] = {
        {"nothing", MODE_HIST, 0x3, 0xFFFFFFFF, 0},  // error register unread without bit 4
        {"fifo full + sync lost", MODE_HIST, 0x10, 0x0000000A, FLAG_FIFOFULL | FLAG_SYNC_LOST},
        {"with a hardware bit", MODE_HIST, 0x10, 0x0000000B, FLAG_FIFOFULL | FLAG_SYNC_LOST},
        {"reference lost", MODE_HIST, 0x10, 0x00400000, FLAG_REF_LOST},
        {"hardware bit 0", MODE_HIST, 0x10, 0x00000001, FLAG_SYSERROR},
        {"hardware bit 23", MODE_T3, 0x10, 0x00800000, FLAG_SYSERROR},
        {"bit 12 in HIST", MODE_HIST, 0x10, 0x00001000, 0},
        {"bit 12 in T2", MODE_T2, 0x10, 0x00001000, FLAG_SYSERROR},
        {"bits 24-31 ignored", MODE_HIST, 0x10, 0xFF000000, 0},
        {"dropped 5-9", MODE_HIST, 0x20, 0, FLAG_CNTS_DROPPED},
        {"dropped 15-16", MODE_T2, 0x10000, 0, FLAG_CNTS_DROPPED},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MarkInitialised(c.mode);
        // Both side effects are reset per case so that one case's SYSERROR or warning cannot
        // satisfy the next.
        Record().state.sysErrorCaptured = 0;
        AtomicStoreWord(&Record().state.warnings, 0);
        inst.Poke32(0x00, c.status);
        inst.Poke32(0x0C, c.error);
        int flags = -1;
        EXPECT_EQ(TS770_GetFlags(kDev, &flags), 0);
        EXPECT_EQ(flags, c.flags);
        const bool dropped = (c.flags & FLAG_CNTS_DROPPED) != 0;
        EXPECT_EQ(AtomicLoadWord(&Record().state.warnings), dropped ? WARNING_COUNTS_DROPPED : 0u);
        EXPECT_EQ(Record().state.sysErrorCaptured, (c.flags & FLAG_SYSERROR) ? 1 : 0);
    }
    // The overflow-stop mark counts in histogramming mode only.
    inst.Poke32(0x00, 0);
    Record().overflowStopMark.store(1);
    MarkInitialised(MODE_HIST);
    int flags = 0;
    EXPECT_EQ(TS770_GetFlags(kDev, &flags), 0);
    EXPECT_EQ(flags, FLAG_OVERFLOW);
    MarkInitialised(MODE_T3);
    EXPECT_EQ(TS770_GetFlags(kDev, &flags), 0);
    EXPECT_EQ(flags, 0);
}

TEST_F(ReadoutTest, FlagsWhileAThreadExists) {
    // With a thread present, the flags come from threadFlags after one sleep of 10, with no vendor
    // request to the device.
    Record().threadState.store(1);
    Record().threadFlags.store(FLAG_OVERFLOW | FLAG_CNTS_DROPPED);
    int flags = 0;
    EXPECT_EQ(TS770_GetFlags(kDev, &flags), 0);
    EXPECT_EQ(flags, FLAG_OVERFLOW | FLAG_CNTS_DROPPED);
    EXPECT_EQ(Sleeps(), std::vector<int>{10});
    EXPECT_EQ(adapter.CountCalls(sim::kSlotVendorRequest, kDev), 0);
    MarkInitialised(MODE_T2);
    // In T2 the same thread state is an error instead of a source of flags.
    EXPECT_EQ(TS770_GetFlags(kDev, &flags), TS770_ERROR_THREADSTATE_FAIL);
    Record().threadState.store(0);
}

TEST_F(ReadoutTest, FirstSysErrorIsCapturedForTheDebugReport) {
    // Status 0x13 has bit 4 set, so error 0x4 is read and raises the capture.
    inst.Poke32(0x00, 0x13);
    inst.Poke32(0x0C, 0x00000004);
    int flags = 0;
    EXPECT_EQ(TS770_GetFlags(kDev, &flags), 0);
    EXPECT_EQ(std::string(Record().state.lastErrorName), "TS770_ERROR_STATUS_FAIL");
    EXPECT_EQ(std::string(Record().state.lastFunctionName), "TS770_GetFlags");
    // A second SYS-ERROR does not replace the first capture: the report keeps 0x13 and 0x4 and
    // never shows 0x100.
    inst.Poke32(0x00, 0x11);
    inst.Poke32(0x0C, 0x00000100);
    EXPECT_EQ(TS770_GetFlags(kDev, &flags), 0);
    const std::string report = DebugInfo();
    EXPECT_NE(report.find("\nSYS-ERROR captured in TS770_GetFlags\nStatusReg was 0x00000013\n"
                          "ErrorReg was 0x00000004\n\n"),
              std::string::npos)
        << report;
    EXPECT_EQ(report.find("ErrorReg was 0x00000100"), std::string::npos);
    EXPECT_EQ(Record().snapshot.mode, MODE_HIST);  // the settings block came along
}

TEST_F(ReadoutTest, ErrorRegisterReadFailure) {
    inst.Poke32(0x00, 0x10);
    // Status bit 4 forces the error register read, which here fails.
    inst.FailAccess(0x0C, sim::Access::Read);
    int flags = 0;
    EXPECT_EQ(TS770_GetFlags(kDev, &flags), TS770_ERROR_USB_VCMD_FAIL);
    EXPECT_EQ(std::string(Record().state.lastFunctionName), "TS770_GetFlags");
}

TEST_F(ReadoutTest, CountingTimeStatus) {
    int ctc = -1;
    // Only bit 0 decides: 1 gives 0, while 0xFFFFFFFE, with every other bit set, gives 1.
    inst.Poke32(0x6C, 1);
    EXPECT_EQ(TS770_CTCStatus(kDev, &ctc), 0);
    EXPECT_EQ(ctc, 0);
    inst.Poke32(0x6C, 0xFFFFFFFE);
    EXPECT_EQ(TS770_CTCStatus(kDev, &ctc), 0);
    EXPECT_EQ(ctc, 1);
    inst.Poke32(0x6C, 1);
    // FLAG_OVERFLOW in threadFlags gives 1 even though bit 0 is set.
    Record().threadFlags.store(FLAG_OVERFLOW);
    EXPECT_EQ(TS770_CTCStatus(kDev, &ctc), 0);
    EXPECT_EQ(ctc, 1);
    EXPECT_EQ(TS770_CTCStatus(kDev, nullptr), TS770_ERROR_INVALID_ARGUMENT_2);
}

TEST_F(ReadoutTest, ElapsedTimeByControl) {
    struct Case {
        int control, state;
        uint32_t acq, reg;
        double stopTime, expected;
    };
    // For SINGLESHOT_CTC and C1_START_CTC_STOP the result is (acq - reg) / 10, e.g. (1000 - 250) /
    // 10 = 75 and (0 - 4294967295) / 10 = -429496729.5. For C1_GATED and C1_START_C2_STOP it is
    // reg / 10, e.g. 25. Controls 4 and 5 give 0, and SW_START_SW_STOP gives stopTimeMs only once
    // stopped.
    const Case cases[] = {
        {MEASCTRL_SINGLESHOT_CTC, STATE_STARTED, 1000, 250, 0, 75.0},
        {MEASCTRL_SINGLESHOT_CTC, STATE_STARTED, 1000, 1200, 0, -20.0},  // signed, no wrap
        {MEASCTRL_C1_START_CTC_STOP, STATE_STARTED, 0, 0xFFFFFFFF, 0, -429496729.5},
        {MEASCTRL_C1_GATED, STATE_STARTED, 1000, 250, 0, 25.0},
        {MEASCTRL_C1_START_C2_STOP, STATE_STOPPED, 0, 0xFFFFFFFF, 0, 429496729.5},
        {4, STATE_STARTED, 1000, 250, 0, 0},
        {5, STATE_STARTED, 1000, 250, 0, 0},
        {MEASCTRL_SW_START_SW_STOP, STATE_STOPPED, 0, 250, 123.5, 123.5},
        {MEASCTRL_SW_START_SW_STOP, STATE_INITDONE, 0, 250, 123.5, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.control);
        StateBlock& s = Record().state;
        s.measControl = static_cast<uint8_t>(c.control);
        s.deviceState = c.state;
        s.acqTime = c.acq;
        s.stopTimeMs = c.stopTime;
        inst.Poke32(0x28, c.reg);
        // The 1e9 sentinel makes a call that leaves elapsed unwritten fail even where 0 is
        // expected.
        double elapsed = 1e9;
        EXPECT_EQ(TS770_GetElapsedMeasTime(kDev, &elapsed), 0);
        EXPECT_DOUBLE_EQ(elapsed, c.expected);
    }
}

TEST_F(ReadoutTest, HistogramCopies) {
    // Channel 1 follows channel 0 at offset 65536, so [1][1] lands at all[65537]; index 65536 of a
    // channel lies past the copied length.
    Record().histogram[1][1] = 7;
    Record().histogram[0][65535] = 3;
    Record().histogram[0][65536] = 99;  // beyond the histogram length
    std::vector<unsigned> one(65536), all(2 * 65536);
    EXPECT_EQ(TS770_GetHistogram(kDev, one.data(), 1), 0);
    EXPECT_EQ(one[1], 7u);
    EXPECT_EQ(TS770_GetAllHistograms(kDev, all.data()), 0);
    EXPECT_EQ(all[65535], 3u);
    EXPECT_EQ(all[65536 + 1], 7u);
    // Only channels 0 and 1 exist, so 2 and -1 are refused.
    EXPECT_EQ(TS770_GetHistogram(kDev, one.data(), 2), TS770_ERROR_INVALID_ARGUMENT_3);
    EXPECT_EQ(TS770_GetHistogram(kDev, one.data(), -1), TS770_ERROR_INVALID_ARGUMENT_3);
    EXPECT_EQ(TS770_GetHistogram(kDev, nullptr, 0), TS770_ERROR_INVALID_ARGUMENT_2);
    MarkInitialised(MODE_T3);
    EXPECT_EQ(TS770_GetAllHistograms(kDev, all.data()), TS770_ERROR_INVALID_MODE);
    EXPECT_EQ(TS770_ClearHistMem(kDev), TS770_ERROR_INVALID_MODE);
    MarkInitialised(MODE_HIST);
    EXPECT_EQ(TS770_ClearHistMem(kDev), 0);
    EXPECT_EQ(Record().histogram[1][1], 0u);
    EXPECT_EQ(Record().histogram[0][65536], 0u);
}

TEST_F(ReadoutTest, ResolutionSyncPeriodAndRates) {
    double res = 0;
    // T2 returns the base resolution as it is; T3 scales it by 2^binning: 5 x 2^3 = 40.
    Record().state.binning = 3;
    MarkInitialised(MODE_T2);
    EXPECT_EQ(TS770_GetResolution(kDev, &res), 0);
    EXPECT_DOUBLE_EQ(res, 5.0);
    MarkInitialised(MODE_T3);
    EXPECT_EQ(TS770_GetResolution(kDev, &res), 0);
    EXPECT_DOUBLE_EQ(res, 40.0);
    Record().state.baseResolutionFs = 0;
    EXPECT_EQ(TS770_GetResolution(kDev, &res), TS770_ERROR_INVALID_RDATA);
    MarkInitialised(MODE_HIST);

    const uint8_t period[8] = {0x10, 0x27, 0, 0, 0, 0, 0, 0};  // 10,000 units
    // The 8 bytes are read little-endian, so 0x10, 0x27 give 0x2710 = 10,000 units, and the
    // divider of 2 halves the period.
    inst.PokeBytes(0x34, period, 8);
    Record().state.syncDivider = 2;
    double seconds = 0;
    EXPECT_EQ(TS770_GetSyncPeriod(kDev, &seconds), 0);
    EXPECT_DOUBLE_EQ(seconds, 5000.0 * 1e-15 * 10000 / 2);

    // Each rate is its register times 10: 12,345 gives 123,450 and 7 gives 70. The sync rate reads
    // 4 bytes, while a count rate reads all 12 from 0x80.
    inst.Poke32(0x80, 12345);
    inst.Poke32(0x84, 100);
    inst.Poke32(0x88, 7);
    int sync = 0, rate = 0, rates[2] = {};
    EXPECT_EQ(TS770_GetSyncRate(kDev, &sync), 0);
    EXPECT_EQ(sync, 123450);
    EXPECT_EQ(adapter.RegisterCalls(0x80, true).back().bytes.size(), 4u);
    EXPECT_EQ(TS770_GetCountRate(kDev, 1, &rate), 0);
    EXPECT_EQ(rate, 70);
    EXPECT_EQ(adapter.RegisterCalls(0x80, true).back().bytes.size(), 12u);
    EXPECT_EQ(TS770_GetAllCountRates(kDev, &sync, rates), 0);
    EXPECT_EQ(rates[0], 1000);
    // The rate reads also store the channel rates in the record.
    EXPECT_EQ(Record().state.channelRates[1], 70);
    EXPECT_EQ(TS770_GetCountRate(kDev, 2, &rate), TS770_ERROR_INVALID_ARGUMENT_2);
    EXPECT_EQ(TS770_GetCountRate(kDev, 0, nullptr), TS770_ERROR_INVALID_ARGUMENT_3);
    EXPECT_EQ(TS770_GetAllCountRates(kDev, &sync, nullptr), TS770_ERROR_INVALID_ARGUMENT_3);
    // The rate reads worked out warnings: the ratio 1,000 / 123,450 is below 5 %.
    int warnings = 0;
    EXPECT_EQ(TS770_GetWarnings(kDev, &warnings), 0);
    // 8.1 us > 65,536 x 5 ps, and a divider of 2 below 81 MHz.
    EXPECT_EQ(warnings, WARNING_TIME_SPAN_TOO_SMALL | WARNING_DIVIDER_GREATER_ONE);
    EXPECT_EQ(TS770_GetWarnings(kDev, &warnings), 0);
    EXPECT_EQ(warnings, 0);  // collected once
}

}  // namespace
