// The simulated instrument's measurement side on its own: commands, counting time,
// controls, external lines, FIFO, registers and the histogramming generator.
#include "measurement_engine.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include "histo_generator.h"
#include "instrument.h"

namespace {

using sim::MeasurementEngine;

// Writes a measurement command as the library builds it.
void SendMeasCommand(sim::Instrument& inst, uint32_t acq, int control, int startEdge, int stopEdge,
                     bool start) {
    // The eight-byte word carries the 32-bit acquisition time in host byte order in bytes 0 to 3,
    // a packed control byte in byte 4, the start flag in byte 5 and zeros after it. The call must
    // accept all 8 bytes or the test stops here.
    uint8_t w[8] = {};
    std::memcpy(w, &acq, 4);
    // The low three bits hold control + 1, so control 0 is sent as 1 and control 6 as 7. The start
    // edge lands in bit 6 and the stop edge in bit 7, so control 0 with both edges 1 gives 1 | 64
    // | 128 = 0xC1.
    w[4] = static_cast<uint8_t>(((control + 1) & 7) | startEdge << 6 | stopEdge << 7);
    w[5] = start ? 1 : 0;
    ASSERT_EQ(inst.ControlOut(0xE3, 0x204, 0, w, 8), 8);
}

// Reads one 4-byte register. A short read is reported as a failure, but the test goes on with
// whatever landed in v, which starts at 0.
uint32_t ReadReg(sim::Instrument& inst, uint16_t address) {
    uint32_t v = 0;
    EXPECT_EQ(inst.ControlIn(0xE3, address, 0, reinterpret_cast<uint8_t*>(&v), 4), 4);
    return v;
}

// A source with a fixed number of records per microsecond, numbered in order.
class CountingSource : public sim::EventSource {
  public:
    explicit CountingSource(double perUs) : perUs_(perUs) {}
    void Generate(double ns, std::vector<uint32_t>& out) override {
        // The count is truncated: at 10 per microsecond, 100000 ns gives 1000 records and 50 ns
        // gives none. The dropped fraction is not carried into the next call.
        const auto n = static_cast<uint32_t>(perUs_ * ns / 1000.0);
        for (uint32_t i = 0; i < n; ++i) out.push_back(next_++);
    }
    size_t Fill(uint32_t* out, size_t max) override {
        // Fill always reports the whole request as filled and continues the same numbering as
        // Generate.
        for (size_t i = 0; i < max; ++i) out[i] = next_++;
        return max;
    }
    // The rate and period registers in RatesSyncPeriodAndConditions are read against these values.
    sim::SignalRates Rates() const override {
        sim::SignalRates r;
        r.syncHz = 12345670;
        r.channelHz[0] = 1000;
        r.channelHz[1] = 25;
        return r;
    }
    uint32_t next_ = 0;
    double perUs_;
};

class MeasurementEngineTest : public ::testing::Test {
  protected:
    void SetUp() override {
        parts = sim::InstallMeasurement(inst);
        // Ten records per microsecond keeps record counts easy to trace: an Advance of 100000 ns
        // yields 1000 records.
        source = std::make_shared<CountingSource>(10.0);
        parts.engine->SetSource(source);
    }
    MeasurementEngine& E() { return *parts.engine; }
    sim::Instrument inst;
    sim::MeasurementParts parts;
    std::shared_ptr<CountingSource> source;
};

TEST_F(MeasurementEngineTest, SingleShotCountsItsTimeThenEnds) {
    SendMeasCommand(inst, 10, 0, 1, 1, true);  // 1 ms
    EXPECT_TRUE(ReadReg(inst, 0x00) & MeasurementEngine::kStatusActive);
    // Bit 0 at 0x6C is set while the single shot runs and reads 0 once its time is up.
    EXPECT_EQ(ReadReg(inst, 0x6C) & 1, 1u);
    // Advance takes nanoseconds, so 400000 is 0.4 ms of the 1 ms.
    E().Advance(400000);
    EXPECT_EQ(ReadReg(inst, 0x28), 6u);  // counts down: 0.6 ms left
    // This goes 0.4 ms past the end of the counting time, and the record count below shows that
    // the overshoot is not counted.
    E().Advance(1000000);
    EXPECT_EQ(ReadReg(inst, 0x6C) & 1, 0u);
    EXPECT_FALSE(ReadReg(inst, 0x00) & MeasurementEngine::kStatusActive);
    // 1 ms at 10 records per microsecond is 10000 records; the 0.4 ms overshoot adds none.
    EXPECT_EQ(E().FifoRecords(), 10000u);  // exactly the counting time's records
}

TEST_F(MeasurementEngineTest, ExternalControlsFollowTheLines) {
    struct Case {
        int control;
        std::vector<std::pair<int, bool>> edges;  // line, rising; 100 us apart
        double expectedUs;
    };
    const Case cases[] = {
        {1, {{1, true}, {1, false}, {1, true}}, 200},  // gated: open, shut, open
        {2, {{2, true}, {1, true}}, 100},              // C2 does not start it
        {3, {{1, true}, {2, true}}, 100},              // C1 starts, C2 stops
    };
    for (const Case& c : cases) {
        SendMeasCommand(inst, 0, c.control, 1, 1, true);
        E().Advance(100000);  // before any edge nothing counts
        for (auto [line, rising] : c.edges) {
            E().ExternalEdge(line, rising);
            E().Advance(100000);
        }
        EXPECT_DOUBLE_EQ(E().CountedNs(), c.expectedUs * 1000) << "control " << c.control;
        // Each case is stopped so the next start begins its own count, which the per-case totals
        // rely on.
        SendMeasCommand(inst, 0, 0, 1, 1, false);
    }
}

TEST_F(MeasurementEngineTest, FifoLevelOverflowAndReset) {
    // 4096 records is small enough to overfill in two steps of 3000 records.
    E().SetFifoCapacity(4096);
    SendMeasCommand(inst, 0, 6, 1, 1, true);
    // The level register counts 8192-byte units of 4-byte records: 3000 records are 12000 bytes,
    // which gives 1 after integer division.
    E().Advance(300000);  // 3000 records
    EXPECT_EQ(ReadReg(inst, 0x3C), 3000u * 4 / 8192);
    E().Advance(300000);  // 3000 more, 1096 fit
    // Only 4096 - 3000 = 1096 more records fit; the other 3000 - 1096 = 1904 are counted as lost,
    // and the FIFO stays full.
    EXPECT_EQ(E().LostRecords(), 1904u);
    EXPECT_TRUE(ReadReg(inst, 0x00) & MeasurementEngine::kStatusErrorPending);
    // The FIFO-full error is latched: it shows once and then reads 0, while the error-pending
    // status bit is checked before that read.
    EXPECT_EQ(ReadReg(inst, 0x0C), MeasurementEngine::kErrorFifoFull);
    EXPECT_EQ(ReadReg(inst, 0x0C), 0u);  // latched bits clear when read
    // Request 0xE4 alone does nothing; after 3 into 0x08 it empties the FIFO.
    EXPECT_EQ(inst.ControlOut(0xE4, 0, 0, nullptr, 0), 0);
    EXPECT_EQ(E().FifoRecords(), 4096u);
    const uint32_t three = 3;
    // The reset request empties the FIFO only after 3 has been written to 0x08; it then drops all
    // 4096 records and counts one reset.
    inst.ControlOut(0xE3, 0x08, 0, reinterpret_cast<const uint8_t*>(&three), 4);
    EXPECT_EQ(inst.ControlOut(0xE4, 0, 0, nullptr, 0), 0);
    EXPECT_EQ(E().FifoRecords(), 0u);
    EXPECT_EQ(E().FifoResets(), 1);
}

TEST_F(MeasurementEngineTest, BulkReadsDeliverTheFifoInOrder) {
    SendMeasCommand(inst, 0, 6, 1, 1, true);
    // 100000 ns gives 1000 records, numbered 0 to 999.
    E().Advance(100000);
    std::vector<uint32_t> got(700);
    // A request for 2802 bytes returns 2800, because only whole 4-byte records are delivered.
    long n = inst.BulkIn(reinterpret_cast<uint8_t*>(got.data()), 700 * 4 + 2);
    ASSERT_EQ(n, 700 * 4);
    // Only the remaining 300 records are left. They start at record 700, so the first read took
    // exactly 700 and order holds across reads.
    long m = inst.BulkIn(reinterpret_cast<uint8_t*>(got.data()), got.size() * 4);
    ASSERT_EQ(m, 300 * 4);
    EXPECT_EQ(got[0], 700u);
    EXPECT_EQ(got[299], 999u);
}

TEST_F(MeasurementEngineTest, RatesSyncPeriodAndConditions) {
    uint32_t rates[3] = {};
    // The three words are counts over a 100 ms gate: 12345670 Hz gives 1234567, 1000 Hz gives 100,
    // and 25 Hz gives 2.5, which rounds to 3.
    ASSERT_EQ(inst.ControlIn(0xE3, 0x80, 0, reinterpret_cast<uint8_t*>(rates), 12), 12);
    EXPECT_EQ(rates[0], 1234567u);
    EXPECT_EQ(rates[1], 100u);
    EXPECT_EQ(rates[2], 3u);  // 2.5 per gate rounds to 3 (half away from zero)
    uint64_t period = 0;
    // The period is 1 / 12345670 Hz, about 81.0 ns, given as 64 bits in 5 ps units: 81000 / 5 =
    // 16200.
    inst.ControlIn(0xE3, 0x34, 0, reinterpret_cast<uint8_t*>(&period), 8);
    EXPECT_EQ(period, 16200u);  // 81.0 ns / 5 ps
    E().SetSyncLost(true);
    E().SetReferenceLost(true);
    E().InjectError(1u << 5);
    EXPECT_TRUE(ReadReg(inst, 0x00) & MeasurementEngine::kStatusErrorPending);
    // Sync loss and reference loss show as bits 3 and 22 next to the injected bit 5, and the first
    // read returns all three.
    EXPECT_EQ(ReadReg(inst, 0x0C), (1u << 3) | (1u << 22) | (1u << 5));
    EXPECT_EQ(ReadReg(inst, 0x0C), (1u << 3) | (1u << 22));  // lasting conditions stay
    inst.ControlIn(0xE3, 0x80, 0, reinterpret_cast<uint8_t*>(rates), 12);
    // With the sync lost, the sync rate reads 0 even though the source still reports 12345670 Hz.
    EXPECT_EQ(rates[0], 0u);
}

TEST_F(MeasurementEngineTest, SettingsAreDecodedPerInput) {
    // Byte 0 of each settings word selects the input: 0 is the sync and 2 is input[2]. The level
    // is the signed 16-bit value in bytes 2 and 3, where 0xFE0C is -500.
    const uint8_t level[4] = {2, 0, 0x0C, 0xFE};                           // channel 1, -500 mV
    // The offset word is 8 bytes with the code in bytes 2 to 7. All ones there decode as -1, so
    // the code is taken as signed.
    const uint8_t offset[8] = {0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};  // sync, code -1
    const uint8_t div[4] = {4, 0, 0, 0};
    const uint8_t enable[4] = {1, 0, 0, 0};  // channel 0 off
    inst.ControlOut(0xE3, 0x228, 0, level, 4);
    inst.ControlOut(0xE3, 0x230, 0, offset, 8);
    inst.ControlOut(0xE3, 0x214, 0, div, 4);
    inst.ControlOut(0xE3, 0x25C, 0, enable, 4);
    sim::SettingsState s = parts.settings->Snapshot();
    EXPECT_EQ(s.input[2].levelMv, -500);
    EXPECT_EQ(s.input[0].offsetCode, -1);
    // Divider code 4 reads back as a divider of 8.
    EXPECT_EQ(s.SyncDivider(), 8);
    EXPECT_FALSE(s.input[1].enabled);
    const uint8_t enableAgain[4] = {1, 1, 0, 0};  // the enable bit is bit 8
    inst.ControlOut(0xE3, 0x25C, 0, enableAgain, 4);
    EXPECT_TRUE(parts.settings->Snapshot().input[1].enabled);
    const uint8_t bad[4] = {7, 0, 0, 0};  // no such input
    // Selector 7 names no input, so the write is refused. The result word at 0x104 then carries
    // bit 31 together with kResultBadSelector.
    inst.ControlOut(0xE3, 0x228, 0, bad, 4);
    uint32_t mb = 0;
    inst.ControlIn(0xE3, 0x104, 0, reinterpret_cast<uint8_t*>(&mb), 4);
    EXPECT_EQ(mb, 0x80000000u | sim::InputSettings::kResultBadSelector);
}

TEST(HistoGeneratorTest, RecordsFollowBinningOffsetAndSkips) {
    sim::HistoGeneratorOptions o;
    // Only input 0 produces photons, at 1 MHz, so 10 ms yields about 10000 of them. A tenth of the
    // records are drawn as skips.
    o.channelHz[0] = 1e6;
    o.channelHz[1] = 0;
    o.skipFraction = 0.1;
    sim::HistoGenerator gen(o);
    sim::RunContext run;
    run.settings.binning = 2;
    run.settings.offsetUnits = 100;
    gen.BeginRun(run);
    std::vector<uint32_t> out;
    gen.Generate(10e6, out);  // 10 ms: about 10,000 photons
    size_t skipped = 0, photons = 0;
    double expectedMean = 0, sumBins = 0;
    for (uint32_t r : out) {
        // Records with either of the top two bits set are skips; they are counted and kept out of
        // the bin average.
        if (r & 0xC0000000u) {
            ++skipped;
            continue;
        }
        ++photons;
        // A photon record has its top three bits clear, and its bin is the 19-bit field starting
        // at bit 10.
        EXPECT_EQ(r >> 29, 0u);
        sumBins += (r >> 10) & 0x7FFFF;
    }
    EXPECT_EQ(photons, gen.PhotonRecords());
    // The skip share is taken against photons, not against all records, and must land within 0.02
    // of 0.1.
    EXPECT_NEAR(static_cast<double>(skipped) / photons, 0.1, 0.02);
    double total = 0;
    // Summing bin times ExpectedFraction over 12500 bins gives the expected mean bin. Dividing by
    // the total corrects for a sum slightly off 1.
    for (int bin = 0; bin < 12500; ++bin) {
        const double p = gen.ExpectedFraction(0, bin);
        expectedMean += p * bin;
        total += p;
    }
    EXPECT_NEAR(total, 1.0, 0.01);  // the period (50 ns = 2500 bins) minus the offset
    // The mean decoded bin must lie within 5 bins of the expected mean.
    EXPECT_NEAR(sumBins / photons, expectedMean / total, 5.0);
}

}  // namespace

namespace {

TEST_F(MeasurementEngineTest, WallClockLetsTimePass) {
    // With the wall clock on, counting time follows real time rather than Advance calls.
    E().SetWallClock(true);
    SendMeasCommand(inst, 0, 6, 1, 1, true);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // 5 ms at 10 records per microsecond sets the floors of 5e6 ns and 50000 records. The register
    // read goes through the instrument after the sleep and before the counters are checked.
    ReadReg(inst, 0x3C);
    EXPECT_GE(E().CountedNs(), 5e6);
    EXPECT_GE(E().FifoRecords(), 50000u);
}

}  // namespace
