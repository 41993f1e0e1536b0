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

#include "input_settings.h"
#include "instrument.h"

namespace sim {

class ModuleController;

// Pulse rates of the signals at the inputs, per second.
struct SignalRates {
    double syncHz = 0;
    double channelHz[2] = {0, 0};
};

// What a source learns when a measurement starts (after the FIFO reset).
struct RunContext {
    int modeCode = 5;  // from the initialisation command: 5 histogramming, 2 T2, 3 T3
    double baseResolutionPs = 5;
    int channels = 2;
    SettingsState settings;  // every input setting as the instrument holds it
};

class EventSource {
  public:
    virtual ~EventSource() = default;
    virtual void BeginRun(const RunContext& /*run*/) {}
    // Appends the records of the next `durationNs` of counting time.
    virtual void Generate(double durationNs, std::vector<uint32_t>& out) = 0;
    // Full speed: writes up to `maxRecords` records at once; returns how many.
    virtual size_t Fill(uint32_t* out, size_t maxRecords) = 0;
    virtual SignalRates Rates() const = 0;
};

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
    std::chrono::steady_clock::time_point lastTick_{};
    bool neverActive_ = false;
    MeasCommand cmd_;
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
