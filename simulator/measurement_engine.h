#pragma once
// The simulated instrument's measurement side: the measurement command (0x204), the
// measurement controls 0 to 6 with the counting time (0x6C, 0x28), the active bit, the
// external C1/C2 lines, the event FIFO with its fill level (0x3C), overflow, the FIFO
// reset (0x08 then request 0xE4), the status (0x00) and error (0x0C) registers with
// injectable hardware errors, sync and reference loss, the rate gates (0x80, counts per
// 100 ms) and the sync period (0x34). It is the bulk-in source of the instrument.
//
// Where the records come from: an EventSource. The histogramming generator
// (histo_generator.h) is one; the time-tagged T2/T3 generators plug in the same way:
//
//   class MyT3Source : public sim::EventSource {
//       void BeginRun(const sim::RunContext& run) override;   // mode, settings, base res
//       void Generate(double ns, std::vector<uint32_t>& out) override;  // timed
//       size_t Fill(uint32_t* out, size_t max) override;        // full speed
//       sim::SignalRates Rates() const override;                 // for 0x80 and 0x34
//   };
//   auto parts = sim::InstallMeasurement(inst, device.Module());
//   parts.engine->SetSource(std::make_shared<MyT3Source>(...));
//
// Time: counting time passes only when told: Advance(ns) from a test, or automatically
// with every read of the FIFO level (SetTimePerLevelRead), so that a library thread
// polling the instrument makes a measurement progress without a clock. The records of
// the time that passed go into the FIFO; what does not fit is lost and raises FIFO full.
// SetFreeRunning(true) bypasses the FIFO: every bulk read while counting is filled at
// full speed from the source (benchmarks, throughput tests).
// SetStreaming(true) (the emulated instrument, with SetWallClock) keeps the FIFO as a
// span of counting time instead of stored records: a bulk read takes the source's
// stream up to the present, made without the engine's or the instrument's lock (in the
// reading thread, or ahead of it by the source: stream_ahead.h, with StreamLimitNs as
// how far it may go); the fill level is the stream's rate times the time not yet read;
// when that exceeds the FIFO, the records that did not fit are skipped in the stream,
// counted as lost and FIFO full is raised, as on the instrument.
//
// Locking: the register handlers run under the instrument's lock and take the engine's
// own; the knobs take only the engine's. Any thread may turn a knob at any time.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

#include "event_source.h"
#include "input_settings.h"
#include "instrument.h"

namespace sim {

class ModuleController;

// The last measurement command as the instrument decoded it.
struct MeasCommand {
    uint32_t acqTime = 0;  // units of 0.1 ms
    int control = 0;       // (byte 4 bits 0-2) - 1
    int startEdge = 0, stopEdge = 0;
    bool start = false;  // byte 5
};

class MeasurementEngine : public BulkSource {
  public:
    // Status register bits.
    static constexpr uint32_t kStatusActive = 1u << 1;
    static constexpr uint32_t kStatusErrorPending = 1u << 4;
    static constexpr uint32_t kStatusDroppedMask = 0x1FFE0;
    // Error register bits.
    static constexpr uint32_t kErrorFifoFull = 1u << 1;
    static constexpr uint32_t kErrorSyncLost = 1u << 3;
    static constexpr uint32_t kErrorRefLost = 1u << 22;

    // --- knobs -------------------------------------------------------------------------
    void SetSource(std::shared_ptr<EventSource> source);
    void SetFifoCapacity(size_t records);  // default 4 Mi records (16 MiB)
    void SetTimePerLevelRead(double ns);   // default 0: time passes only by Advance
    void SetFreeRunning(bool on);
    // Counting time follows the host's monotonic clock: every register or bulk access
    // lets the time since the last one pass (the emulated instrument of the demo).
    void SetWallClock(bool on);
    void SetStreaming(bool on);
    void SetNeverActive(bool on);  // fault: the active bit never comes up
    void Advance(double ns);
    // An edge on external line 1 (C1) or 2 (C2); rising or falling.
    void ExternalEdge(int line, bool rising);
    void InjectError(uint32_t errorBits);  // latched until the error register is read
    void SetSyncLost(bool lost);
    void SetReferenceLost(bool lost);
    void SetDroppedCounts(uint32_t statusBits);  // status bits 5-16, latched until a start
    // Puts records into the FIFO as they are (left over from an earlier run, say).
    void InjectRecords(const std::vector<uint32_t>& records);

    // --- observation ---------------------------------------------------------------------
    bool Active() const;
    bool Counting() const;
    size_t FifoRecords() const;
    uint64_t LostRecords() const;  // records that did not fit into the FIFO
    int FifoResets() const;
    int Starts() const;
    MeasCommand LastCommand() const;
    double CountedNs() const;  // counting time of the current or last run
    // Streaming: the counting time up to which the stream may be made now (the present,
    // or the start of the records a FIFO overflow is losing).
    double StreamLimitNs();

    // --- handlers (installed by InstallMeasurement) --------------------------------------
    uint32_t Command(Instrument& inst, const uint8_t* data, uint16_t length);
    void OnArm(uint32_t value);
    int OnFifoReset();
    void ReadStatus(Instrument& inst);
    void ReadError(Instrument& inst);
    void ReadFifoLevel(Instrument& inst);
    void ReadCtc(Instrument& inst);
    void ReadElapsed(Instrument& inst);
    void ReadRates(Instrument& inst, uint16_t length);
    void ReadSyncPeriod(Instrument& inst);
    long Read(uint8_t* data, size_t capacity) override;  // bulk-in

    // Wiring (InstallMeasurement).
    void SetSettings(std::shared_ptr<InputSettings> settings);
    void SetInitState(int modeCode, double baseResolutionPs, int channels);

  private:
    void AdvanceLocked(double ns);
    void TickLocked();  // wall clock: the time since the last access passes
    void CountLocked(double ns);
    // Streaming: the records the FIFO holds now (estimated), and the overflow check.
    double BacklogLocked() const;
    void CheckOverflowLocked();
    void ForgetStreamLocked(double nowNs);  // what the FIFO held is gone
    long StreamRead(std::unique_lock<std::mutex>& lock, uint8_t* data, size_t capacity);
    long DrainInjected(uint8_t* data, size_t maxRecords);
    void EndRunLocked();
    bool TimeLimited() const;

    mutable std::mutex mutex_;
    std::shared_ptr<EventSource> source_;
    std::shared_ptr<InputSettings> settings_;
    int modeCode_ = 5;
    double baseResPs_ = 5;
    int channels_ = 2;
    std::deque<uint32_t> fifo_;
    std::vector<uint32_t> scratch_;
    size_t fifoCapacity_ = 4u << 20;
    double timePerLevelRead_ = 0;
    bool freeRunning_ = false;
    bool wallClock_ = false;
    bool streaming_ = false;
    double streamedNs_ = 0;    // counting time the host has read the stream up to
    double recordsPerNs_ = 0;  // the stream's rate, as last learnt from the source
    double gapFromNs_ = -1;    // FIFO overflow: the stream from here ...
    double gapToNs_ = -1;      // ... to here is lost
    uint64_t runSerial_ = 0;   // a read made for another run delivers nothing
    bool reading_ = false;     // one streamed read at a time
    std::chrono::steady_clock::time_point lastTick_{};
    bool neverActive_ = false;
    MeasCommand cmd_;
    // The last start command: the counting-time register counts down from its time and,
    // like a stopped counter, keeps its value after the run ends or is stopped.
    MeasCommand runCmd_;
    bool active_ = false;    // measurement armed or running
    bool counting_ = false;  // events are being recorded now
    bool started_ = false;   // externally started runs: the start edge came
    bool over_ = false;      // counting time over
    double countedNs_ = 0;
    uint64_t lost_ = 0;
    uint32_t latchedErrors_ = 0;
    uint32_t droppedBits_ = 0;
    bool syncLost_ = false, refLost_ = false;
    bool armed_ = false;  // 3 written into 0x08
    int fifoResets_ = 0;
    int starts_ = 0;
};

// The engine and the settings it reads, installed on an instrument.
struct MeasurementParts {
    std::shared_ptr<InputSettings> settings;
    std::shared_ptr<MeasurementEngine> engine;
};

// Installs the setting registers, the measurement engine as the bulk source and every
// register handler above; learns the mode and the base resolution from each accepted
// initialisation command of `module`.
MeasurementParts InstallMeasurement(Instrument& inst, ModuleController& module);
// The same on a bare instrument core (no start-up side): mode and base resolution stay
// as SetInitState leaves them (histogramming, 5 ps, two channels).
MeasurementParts InstallMeasurement(Instrument& inst);

}  // namespace sim
