// TS770_ReadFiFo: argument and mode refusals, the read length from the FIFO fill level,
// failures, locks, and T2/T3 streams read back bit-exact across many 4 MiB reads and at
// a low rate.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "event_decoder.h"
#include "measurement_engine.h"
#include "registers.h"
#include "scripted_stream.h"
#include "transport/transport_table.h"
#include "ts770lib.h"
#include "tttr_fixture.h"
#include "tttr_generator.h"

namespace {

// Drives TS770_ReadFiFo against a simulated instrument whose FIFO fill level and bulk data the
// tests script, checking error codes and the order they are checked in, the byte count asked of
// the bulk read, and the records delivered. ReadFifoTest reports a fixed fill level on every level
// read and supplies records from CountingBulk, whose running counter tells one read's data from
// the next. ReadFifoStream instead runs the simulated measurement engine with a generated or
// scripted source and compares successive reads with the script or with a second generator built
// from the same options. StartRun must precede Context and Read, since it installs the parts both
// use. kReadMaxBytes is the byte size of a full buffer of TTREADMAX 32-bit records.
constexpr int kReadMaxBytes = TTREADMAX * 4;

// Bulk data of any size asked for: record i is 0x5A000000 + i.
class CountingBulk : public sim::BulkSource {
  public:
    // Writes floor(capacity / 4) whole records and returns their byte count, so a capacity of
    // 65,538 yields 16,384 records and 65,536. next_ is never reset, so a later read continues the
    // sequence where the previous one stopped.
    long Read(uint8_t* data, size_t capacity) override {
        const size_t n = capacity / 4;
        for (size_t i = 0; i < n; ++i) {
            const uint32_t r = 0x5A000000u + static_cast<uint32_t>(next_++);
            std::memcpy(data + 4 * i, &r, 4);
        }
        return static_cast<long>(n * 4);
    }

  private:
    uint64_t next_ = 0;
};

class ReadFifoTest : public TttrFixture {
  protected:
    // The buffer starts as 0xDEADBEEF, so records the library did not write stay recognisable.
    ReadFifoTest() : buffer(TTREADMAX, 0xDEADBEEFu) {}

    // The hook stores `level` just before each read of the register, so every call sees the same
    // level. A fresh CountingBulk restarts the sequence at 0x5A000000.
    void UseFillLevel(uint32_t level) {
        inst.SetBulkSource(std::make_shared<CountingBulk>());
        inst.OnRead(reg::kFifoLevel, [level](sim::Instrument& i, uint16_t, uint16_t) {
            i.Poke32(reg::kFifoLevel, level);
        });
    }

    // Scans the adapter's call log from newest to oldest and returns argument 1, the byte count,
    // of the latest bulk read, or -1 if there was none.
    int AskedBytes() const {
        const auto calls = adapter.Calls();
        for (auto it = calls.rbegin(); it != calls.rend(); ++it) {
            if (it->slot == sim::kSlotBulkRead) return static_cast<int>(it->args[1]);
        }
        return -1;
    }

    std::vector<uint32_t> buffer;
    // -1 means "never written", which lets tests show that a refused or failed call left the count
    // alone.
    int nactual = -1;
};

TEST_F(ReadFifoTest, NullPointersRefused) {
    UseFillLevel(0);
    EXPECT_EQ(TS770_ERROR_INVALID_ARGUMENT_2, TS770_ReadFiFo(kDev, nullptr, &nactual));
    EXPECT_EQ("TS770_ERROR_INVALID_ARGUMENT_2", LastError());
    EXPECT_EQ("TS770_ReadFiFo", LastFunction());
    EXPECT_EQ(TS770_ERROR_INVALID_ARGUMENT_3, TS770_ReadFiFo(kDev, buffer.data(), nullptr));
    EXPECT_EQ("TS770_ERROR_INVALID_ARGUMENT_3", LastError());
    EXPECT_EQ(0, adapter.CountCalls(sim::kSlotBulkRead));
    EXPECT_EQ(-1, nactual);
    // Before the guard words.
    Record().tailGuard = 0;
    // With the tail guard zeroed, a null buffer is still reported as argument 2, and only valid
    // pointers reach INVALID_MEMORY, so pointer checks come before the guard check.
    EXPECT_EQ(TS770_ERROR_INVALID_ARGUMENT_2, TS770_ReadFiFo(kDev, nullptr, &nactual));
    EXPECT_EQ(TS770_ERROR_INVALID_MEMORY, TS770_ReadFiFo(kDev, buffer.data(), &nactual));
    // Device 8 is refused as argument 1 although both pointers are null as well, so the device
    // index is checked first.
    EXPECT_EQ(TS770_ERROR_INVALID_ARGUMENT_1, TS770_ReadFiFo(8, nullptr, nullptr));
}

TEST_F(ReadFifoTest, RefusedInHistogrammingMode) {
    UseFillLevel(0);
    MarkInitialised(MODE_HIST);
    // The mode is refused before any register access: neither the fill level nor a bulk read is
    // touched.
    EXPECT_EQ(TS770_ERROR_INVALID_MODE, TS770_ReadFiFo(kDev, buffer.data(), &nactual));
    EXPECT_EQ("TS770_ERROR_INVALID_MODE", LastError());
    EXPECT_EQ(0, adapter.CountCalls(sim::kSlotBulkRead));
    EXPECT_EQ(0, inst.AccessCount(reg::kFifoLevel, sim::Access::Read));
    Record().initialised = 0;
    EXPECT_EQ(TS770_ERROR_NOT_INITIALIZED, TS770_ReadFiFo(kDev, buffer.data(), &nactual));
}

struct LevelCase {
    uint32_t level;
    int bytes;
};

class ReadFifoLength : public ReadFifoTest, public ::testing::WithParamInterface<LevelCase> {};

TEST_P(ReadFifoLength, FromFillLevel) {
    UseFillLevel(GetParam().level);
    uint32_t first = 0x5A000000u;
    // `first` carries over from T2 to T3 because CountingBulk keeps counting, so the second read
    // must start where the first ended.
    for (int mode : {MODE_T2, MODE_T3}) {
        MarkInitialised(mode);
        ASSERT_EQ(TS770_ERROR_NONE, TS770_ReadFiFo(kDev, buffer.data(), &nactual));
        EXPECT_EQ(GetParam().bytes, AskedBytes());
        EXPECT_EQ(GetParam().bytes / 4, nactual);
        EXPECT_EQ(first, buffer[0]);  // straight into the caller's buffer
        // The last delivered record must be first + nactual - 1, tying nactual to the records
        // actually copied.
        EXPECT_EQ(first + static_cast<uint32_t>(nactual) - 1,
                  buffer[static_cast<size_t>(nactual) - 1]);
        first += static_cast<uint32_t>(nactual);
    }
    // One register read and one bulk read each; no mailbox.
    EXPECT_EQ(2, inst.AccessCount(reg::kFifoLevel, sim::Access::Read));
    EXPECT_EQ(0, inst.AccessCount(0x104, sim::Access::Write));
}

// Each level step is 8,192 bytes: 9 asks 73,728 and 511 asks 4,186,112. Levels 0 to 8 all ask the
// 65,536-byte minimum, 512 and above are capped at kReadMaxBytes, and the high bits of 0xFFFE0009
// are ignored, leaving 9.
INSTANTIATE_TEST_SUITE_P(Levels, ReadFifoLength,
                         ::testing::Values(LevelCase{0, 65536}, LevelCase{7, 65536},
                                           LevelCase{8, 65536}, LevelCase{9, 73728},
                                           LevelCase{511, 4186112}, LevelCase{512, kReadMaxBytes},
                                           LevelCase{0x1FFFF, kReadMaxBytes},
                                           LevelCase{0xFFFE0009u, 73728}));

TEST_F(ReadFifoTest, FailedLevelReadOrBulkReadKeepsTheCount) {
    UseFillLevel(16);
    // With the level read failing, the call stops before any bulk read.
    inst.FailAccess(reg::kFifoLevel, sim::Access::Read);
    EXPECT_EQ(TS770_ERROR_USB_VCMD_FAIL, TS770_ReadFiFo(kDev, buffer.data(), &nactual));
    EXPECT_EQ(0, adapter.CountCalls(sim::kSlotBulkRead));
    // A specific negative result and -1 both map to the same error, and nactual keeps its -1.
    for (int result : {-210, -1}) {
        adapter.FailSlot(sim::kSlotBulkRead, kDev, result);
        EXPECT_EQ(TS770_ERROR_USB_BULKRD_FAIL, TS770_ReadFiFo(kDev, buffer.data(), &nactual));
        EXPECT_EQ("TS770_ERROR_USB_BULKRD_FAIL", LastError());
        EXPECT_EQ(-1, nactual);
    }
    // The API lock is released again on every failure path above.
    EXPECT_EQ(0, Record().apiLock.load());
}

TEST_F(ReadFifoTest, HoldsTheApiLockButNotTheAcquisitionLock) {
    UseFillLevel(0);
    // A held acquisition lock does not block the read; a held API lock does.
    Record().acqLock.store(1);
    EXPECT_EQ(TS770_ERROR_NONE, TS770_ReadFiFo(kDev, buffer.data(), &nactual));
    Record().acqLock.store(0);
    Record().apiLock.store(1);
    EXPECT_EQ(TS770_ERROR_DEVICE_LOCKED, TS770_ReadFiFo(kDev, buffer.data(), &nactual));
    Record().apiLock.store(0);
    // The bulk read runs under the API lock: a call from the bulk source is refused.
    struct Probe : sim::BulkSource {
        // Calls another API function from inside the bulk read and keeps its result. Returning 0
        // bytes makes the outer read succeed with nactual 0.
        long Read(uint8_t*, size_t) override {
            int sync = 0, rates[2];
            seen = TS770_GetFilterInputRates(0, &sync, rates);
            return 0;
        }
        int seen = 0;
    };
    auto probe = std::make_shared<Probe>();
    inst.SetBulkSource(probe);
    EXPECT_EQ(TS770_ERROR_NONE, TS770_ReadFiFo(kDev, buffer.data(), &nactual));
    EXPECT_EQ(0, nactual);
    EXPECT_EQ(TS770_ERROR_DEVICE_LOCKED, probe->seen);
}

// --- streams through the simulated instrument's measurement engine -------------------

class ReadFifoStream : public ReadFifoTest {
  protected:
    // Starts a run of the engine with `source` as the instrument would after
    // TS770_StartMeas, with streaming on.
    void StartRun(int modeCode, std::shared_ptr<sim::EventSource> source, bool fullSpeed) {
        parts = sim::InstallMeasurement(inst);
        // Resolution 5.0 and 2 channels must equal what Context hands the reference generator, or
        // the two streams diverge.
        parts.engine->SetInitState(modeCode, 5.0, 2);
        parts.engine->SetFreeRunning(fullSpeed);
        parts.engine->SetSource(std::move(source));
        MarkInitialised(modeCode);
        ASSERT_EQ(TS770_ERROR_NONE, TS770_SetMarkerEnable(kDev, 1, 1, 1, 1));
        const uint8_t start[8] = {0, 0, 0, 0, 1, 1, 0, 0};  // no time limit, software start
        ASSERT_EQ(0u, parts.engine->Command(inst, start, 8));
        ASSERT_EQ(0, g_transport.UsbStartBulkReads(kDev, 1, kReadMaxBytes, modeCode));
    }

    sim::RunContext Context(int modeCode) const {
        sim::RunContext run;
        run.modeCode = modeCode;
        run.baseResolutionPs = 5.0;
        run.channels = 2;
        // The snapshot is taken after StartRun enabled the markers, so the reference sees the
        // settings the engine runs with.
        run.settings = parts.settings->Snapshot();
        return run;
    }

    // One read; the records it delivered.
    std::vector<uint32_t> Read() {
        // Reset to -1 so that a call which never writes nactual fails the >= 0 check instead of
        // reusing an old count.
        nactual = -1;
        EXPECT_EQ(TS770_ERROR_NONE, TS770_ReadFiFo(kDev, buffer.data(), &nactual));
        EXPECT_GE(nactual, 0);
        EXPECT_LE(nactual, TTREADMAX);
        // Only the first nactual records are returned; the rest of the buffer holds data from
        // earlier reads.
        return std::vector<uint32_t>(buffer.begin(), buffer.begin() + std::max(nactual, 0));
    }

    sim::MeasurementParts parts;
};

struct StreamCase {
    const char* name;
    int modeCode;
    double syncHz, channelHz0, channelHz1;
    size_t blockRecords;
    bool sparse;  // gaps of several overflow periods: counts 0 and n both occur
};

class GeneratedStream : public ReadFifoStream, public ::testing::WithParamInterface<StreamCase> {};

// What the stream must hold for the test to mean anything.
struct StreamStats {
    // An overflow with count field 0 goes to overflowZero and one above 1 to overflowMany; a count
    // of exactly 1 goes to neither.
    size_t events = 0, markers = 0, overflowZero = 0, overflowMany = 0;
};

StreamStats CheckOrder(EventFormat format, const std::vector<uint32_t>& records,
                       EventDecoder& decoder, uint64_t* lastTime) {
    StreamStats s;
    // The decoder is reused across blocks so its time state continues from the previous read, and
    // *lastTime carries the order check over the block boundary.
    decoder.DecodeBlock(records.data(), records.size(), [&](const DecodedEvent& e) {
        if (e.kind == EventKind::kOverflow) {
            // The count field is the low 25 bits in T2 and the low 10 bits in T3.
            const uint32_t field = e.record & (format == EventFormat::kT2 ? 0x1FFFFFFu : 0x3FFu);
            if (field == 0) ++s.overflowZero;
            if (field > 1) ++s.overflowMany;
            return;
        }
        if (e.kind == EventKind::kMarker) ++s.markers;
        if (e.kind == EventKind::kEvent) ++s.events;
        // Every non-overflow record, including kinds counted in neither total, must not go back in
        // time.
        EXPECT_GE(e.time, *lastTime);
        *lastTime = e.time;
    });
    return s;
}

TEST_P(GeneratedStream, BitExactAcrossManyFullReads) {
    const StreamCase& c = GetParam();
    // Mode code 2 selects T2; any other code is treated as T3.
    const EventFormat format = c.modeCode == 2 ? EventFormat::kT2 : EventFormat::kT3;
    sim::TttrGeneratorOptions o;
    o.syncHz = c.syncHz;
    o.channelHz[0] = c.channelHz0;
    o.channelHz[1] = c.channelHz1;
    o.markerHz[0] = 3000;
    o.markerHz[2] = 700;
    o.oneOverflowAsZero = true;
    o.blockRecords = c.blockRecords;
    // The engine's generator and the reference are separate objects with the same control and
    // options, so equal output shows the read path neither drops, repeats nor reorders records.
    auto gen = std::make_shared<sim::TttrGenerator>(control, o);
    sim::TttrGenerator reference(control, o);
    StartRun(c.modeCode, gen, true);
    reference.BeginRun(Context(c.modeCode));

    EventDecoder decoder(format);
    uint64_t lastTime = 0;
    StreamStats total;
    std::vector<uint32_t> expected(TTREADMAX);
    constexpr int kReads = 6;
    for (int i = 0; i < kReads; ++i) {
        const std::vector<uint32_t> got = Read();
        // At full speed every one of the six reads must fill the whole buffer.
        ASSERT_EQ(TTREADMAX, static_cast<int>(got.size())) << "read " << i;
        // The reference is asked for exactly as many records as were read, keeping both streams
        // aligned for the next read.
        ASSERT_EQ(got.size(), reference.Fill(expected.data(), got.size()));
        ASSERT_EQ(0, std::memcmp(expected.data(), got.data(), got.size() * 4)) << "read " << i;
        const StreamStats s = CheckOrder(format, got, decoder, &lastTime);
        total.events += s.events;
        total.markers += s.markers;
        total.overflowZero += s.overflowZero;
        total.overflowMany += s.overflowMany;
    }
    EXPECT_GT(total.events, 0u);
    EXPECT_GT(total.markers, 0u);
    EXPECT_GT(total.overflowZero + total.overflowMany, 0u);
    if (c.sparse) {
        EXPECT_GT(total.overflowZero, 0u);
        EXPECT_GT(total.overflowMany, 0u);
    }
}

INSTANTIATE_TEST_SUITE_P(Modes, GeneratedStream,
                         ::testing::Values(StreamCase{"T2Dense", 2, 20e6, 2e6, 1e6, 300000, false},
                                           StreamCase{"T2Sparse", 2, 1e6, 3e3, 1e3, 200000, true},
                                           StreamCase{"T3Dense", 3, 20e6, 2e6, 1e6, 300000, false},
                                           StreamCase{"T3Sparse", 3, 2e6, 5e3, 0, 20000, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// A written stream with overflow records of count 0 and count n, markers and a special
// record, repeated with a length that no read size divides.
std::vector<uint32_t> ScriptT2() {
    return {0xFE000000u, 0x00000005u, 0xFE000003u, 0x8A00004Du,
            0x03FFFFFFu, 0xA0001234u, 0x02000000u};
}

TEST_F(ReadFifoStream, ScriptedStreamBitExactAcrossManyFullReads) {
    const std::vector<uint32_t> script = ScriptT2();
    auto stream = std::make_shared<sim::ScriptedStream>(script);
    // Looping keeps the seven-record source from running dry over nine full reads.
    stream->SetLoop(true);
    StartRun(2, stream, true);
    uint64_t index = 0;
    for (int i = 0; i < 9; ++i) {
        const std::vector<uint32_t> got = Read();
        ASSERT_EQ(TTREADMAX, static_cast<int>(got.size()));
        // index runs on across reads and is taken modulo seven, so each read must continue the
        // loop exactly where the last one stopped.
        for (uint32_t r : got) ASSERT_EQ(script[index++ % script.size()], r) << "record " << index;
    }
    // Decoded: the overflow of count 0 counts one period, the one of count 3 three.
    EventDecoder decoder(EventFormat::kT2);
    std::vector<DecodedEvent> e(script.size());
    decoder.DecodeInto(script.data(), script.size(), e.data());
    EXPECT_EQ((1ull << 25) + 5, e[1].time);
    EXPECT_EQ(EventKind::kMarker, e[3].kind);
    // The marker sits 1 + 3 = 4 periods of 2^25 in, plus its own 0x4D.
    EXPECT_EQ(4ull * (1ull << 25) + 0x4D, e[3].time);
}

TEST_F(ReadFifoStream, ScriptedStreamAtLowRate) {
    std::vector<uint32_t> script;
    for (uint32_t i = 0; i < 1500; ++i)
        script.push_back(i % 50 == 49 ? 0xFE000000u : (i % 2) << 25 | i);
    auto stream = std::make_shared<sim::ScriptedStream>(script);
    stream->SetRate(3000);  // 3 records per millisecond
    StartRun(3, stream, false);
    parts.engine->SetTimePerLevelRead(1e6);  // every fill level read: 1 ms
    std::vector<uint32_t> got;
    int reads = 0;
    // With at most 3 records per read, 1,500 records need at least 500 reads; the 2,000 cap ends
    // the loop if the stream stalls.
    while (got.size() < script.size() && reads < 2000) {
        const std::vector<uint32_t> part = Read();
        EXPECT_LE(part.size(), 3u);
        got.insert(got.end(), part.begin(), part.end());
        ++reads;
    }
    EXPECT_EQ(script, got);
    EXPECT_GE(reads, 500);
    EXPECT_EQ(65536, AskedBytes());  // the smallest read for a level of 0
}

TEST_F(ReadFifoStream, GeneratedT2AtLowRate) {
    sim::TttrGeneratorOptions o;
    o.syncHz = 1e6;
    o.channelHz[0] = 20e3;
    o.channelHz[1] = 5e3;
    o.markerHz[1] = 400;
    o.markerHz[3] = 150;
    auto gen = std::make_shared<sim::TttrGenerator>(control, o);
    sim::TttrGenerator reference(control, o);
    StartRun(2, gen, false);
    reference.BeginRun(Context(2));
    // 0.2 ms per level read equals the 2e5 span the reference generates per loop, keeping the two
    // in step.
    parts.engine->SetTimePerLevelRead(2e5);  // 0.2 ms per read
    std::vector<uint32_t> got, expected;
    for (int i = 0; i < 2000; ++i) {
        const std::vector<uint32_t> part = Read();
        got.insert(got.end(), part.begin(), part.end());
        reference.Generate(2e5, expected);
    }
    EXPECT_EQ(expected, got);
    // More than 2,000 records over 2,000 reads shows the rate-limited path still delivers data.
    EXPECT_GT(got.size(), 2000u);
    EventDecoder decoder(EventFormat::kT2);
    uint64_t last = 0;
    const StreamStats s = CheckOrder(EventFormat::kT2, got, decoder, &last);
    EXPECT_GT(s.markers, 0u);
    EXPECT_GT(s.overflowZero + s.overflowMany, 0u);
}

}  // namespace
