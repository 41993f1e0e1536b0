/*
 * Implements the measurement engine. A measurement command decodes into cmd_; a start resets the
 * run state, hands the source a RunContext and sets active_ and counting_. Counting time advances
 * only through Advance, the wall-clock tick taken on register and bulk accesses, or the step per
 * fill-level read. Each advance either generates records into the bounded fifo_ or, when
 * streaming, leaves record production to the stream helpers. Register read handlers Poke the
 * instrument's register before the read goes out, and Read drains records to bulk-in. Every public
 * entry takes mutex_; the *Locked helpers expect it held.
 */
#include "measurement_engine.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "little_endian.h"
#include "module_controller.h"

namespace sim {

namespace {

// acqTime counts in these ticks: an acqTime of 10000 gives a limit of 1e9 ns, one second.
constexpr double kNsPerTick = 100000.0;  // counting time unit: 0.1 ms
// The fill-level register counts 8192-byte units; at 4 bytes a record that is 2048 records per
// unit.
constexpr uint32_t kLevelUnitBytes = 8192;
// Upper bound of the level value (17 bits); larger backlogs read as this.
constexpr uint32_t kLevelMask = 0x1FFFF;

// Controls that count from the start command itself, without waiting for a C1 edge. Control -1
// (low bits of byte 4 zero) is in neither this set nor ExternalEdge's cases, so such a run is
// active but never counts.
bool SoftwareStarted(int control) {
    return control == 0 || control == 4 || control == 5 || control == 6;
}

}  // namespace

// --- knobs -----------------------------------------------------------------------------

void MeasurementEngine::SetSource(std::shared_ptr<EventSource> source) {
    std::lock_guard<std::mutex> lock(mutex_);
    source_ = std::move(source);
}

void MeasurementEngine::SetFifoCapacity(size_t records) {
    std::lock_guard<std::mutex> lock(mutex_);
    fifoCapacity_ = records;
}

void MeasurementEngine::SetTimePerLevelRead(double ns) {
    std::lock_guard<std::mutex> lock(mutex_);
    timePerLevelRead_ = ns;
}

void MeasurementEngine::SetFreeRunning(bool on) {
    std::lock_guard<std::mutex> lock(mutex_);
    freeRunning_ = on;
}

void MeasurementEngine::SetWallClock(bool on) {
    std::lock_guard<std::mutex> lock(mutex_);
    wallClock_ = on;
    // Moves the reference to now so that time spent before switching on does not pass at the first
    // tick.
    lastTick_ = std::chrono::steady_clock::now();
}

void MeasurementEngine::SetStreaming(bool on) {
    std::lock_guard<std::mutex> lock(mutex_);
    streaming_ = on;
}

// Called at the top of most handlers so that elapsed host time is counted before a value is
// reported; it does nothing without the wall clock.
void MeasurementEngine::TickLocked() {
    if (!wallClock_) return;
    const auto now = std::chrono::steady_clock::now();
    const double ns = std::chrono::duration<double, std::nano>(now - lastTick_).count();
    lastTick_ = now;
    AdvanceLocked(ns);
}

void MeasurementEngine::SetNeverActive(bool on) {
    std::lock_guard<std::mutex> lock(mutex_);
    neverActive_ = on;
}

void MeasurementEngine::Advance(double ns) {
    std::lock_guard<std::mutex> lock(mutex_);
    AdvanceLocked(ns);
}

void MeasurementEngine::ExternalEdge(int line, bool rising) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!active_) return;
    // An edge is a start edge when its polarity matches startEdge (1 rising, 0 falling); likewise
    // for stop.
    const bool isStartEdge = rising == (cmd_.startEdge == 1);
    const bool isStopEdge = rising == (cmd_.stopEdge == 1);
    switch (cmd_.control) {
        case 1:  // gated by C1: counts while the line is past its start edge
            // A start edge turns counting on and the opposite edge turns it off; once the counting
            // time is over it stays off.
            if (line == 1) counting_ = isStartEdge && !over_;
            break;
        case 2:  // C1 starts, the counting time ends it
        case 3:  // C1 starts, C2 stops
            // Only the first start edge of a run counts; started_ is reset by each start command.
            if (line == 1 && isStartEdge && !started_) {
                started_ = true;
                counting_ = true;
            } else if (cmd_.control == 3 && line == 2 && isStopEdge && started_) {
                over_ = true;
                EndRunLocked();
            }
            break;
        default:
            break;
    }
}

void MeasurementEngine::InjectError(uint32_t errorBits) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Bits accumulate until ReadError clears them.
    latchedErrors_ |= errorBits;
}

void MeasurementEngine::SetSyncLost(bool lost) {
    std::lock_guard<std::mutex> lock(mutex_);
    syncLost_ = lost;
}

void MeasurementEngine::SetReferenceLost(bool lost) {
    std::lock_guard<std::mutex> lock(mutex_);
    refLost_ = lost;
}

void MeasurementEngine::SetDroppedCounts(uint32_t statusBits) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Only bits 5-16 are kept; the next start command clears them.
    droppedBits_ = statusBits & kStatusDroppedMask;
}

void MeasurementEngine::InjectRecords(const std::vector<uint32_t>& records) {
    std::lock_guard<std::mutex> lock(mutex_);
    // No capacity check, so injected records may exceed fifoCapacity_.
    fifo_.insert(fifo_.end(), records.begin(), records.end());
}

// --- observation -------------------------------------------------------------------------

bool MeasurementEngine::Active() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return active_;
}
bool MeasurementEngine::Counting() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return counting_;
}
size_t MeasurementEngine::FifoRecords() const {
    std::lock_guard<std::mutex> lock(mutex_);
    // In streaming mode fifo_ does not hold the FIFO content, so the estimated backlog is reported
    // instead.
    if (streaming_) return static_cast<size_t>(BacklogLocked());
    return fifo_.size();
}
uint64_t MeasurementEngine::LostRecords() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return lost_;
}
int MeasurementEngine::FifoResets() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return fifoResets_;
}
int MeasurementEngine::Starts() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return starts_;
}
MeasCommand MeasurementEngine::LastCommand() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return cmd_;
}
double MeasurementEngine::CountedNs() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return countedNs_;
}

// --- the run -------------------------------------------------------------------------------

bool MeasurementEngine::TimeLimited() const {
    // Controls 0 to 2 end at acqTime, and acqTime 0 means no limit; all other controls run without
    // this limit.
    return cmd_.acqTime > 0 && cmd_.control >= 0 && cmd_.control <= 2;
}

void MeasurementEngine::EndRunLocked() {
    active_ = false;
    counting_ = false;
}

// Example: acqTime 10 gives a limit of 1e6 ns; with 0.9e6 counted and ns 0.3e6, only 0.1e6 is
// counted and the run ends.
void MeasurementEngine::AdvanceLocked(double ns) {
    if (ns <= 0 || !counting_) return;
    const double limit = cmd_.acqTime * kNsPerTick;
    const bool ends = TimeLimited() && countedNs_ + ns >= limit;
    const double dt = ends ? limit - countedNs_ : ns;
    if (dt > 0) CountLocked(dt);
    if (ends) {
        countedNs_ = limit;  // exactly: a run of T holds the records of T
        if (streaming_) CheckOverflowLocked();
        over_ = true;
        EndRunLocked();
    }
}

// countedNs_ always advances, so free-running and sourceless runs still track time and end; only
// record production differs by mode.
void MeasurementEngine::CountLocked(double ns) {
    const double before = countedNs_;
    countedNs_ += ns;
    if (freeRunning_ || !source_) return;
    if (streaming_) {
        // The stretch without sync is remembered as a gap that starts no earlier than what the
        // host has already read; gapFromNs_ is set once, and gapToNs_ extends with each stretch.
        // Mode code 2 is exempt.
        if (syncLost_ && modeCode_ != 2) {  // no events while the sync is missing
            if (gapFromNs_ < 0) gapFromNs_ = std::max(before, streamedNs_);
            gapToNs_ = countedNs_;
            return;
        }
        CheckOverflowLocked();
        return;
    }
    if (syncLost_ && modeCode_ != 2) return;  // no sync, no histogram or T3 events
    scratch_.clear();
    source_->Generate(ns, scratch_);
    // Records beyond the remaining room are dropped, counted in lost_, and FIFO full is latched.
    // For example, with capacity 100, 98 held and 5 generated, 2 are stored and 3 lost.
    const size_t room = fifoCapacity_ > fifo_.size() ? fifoCapacity_ - fifo_.size() : 0;
    const size_t take = std::min(room, scratch_.size());
    fifo_.insert(fifo_.end(), scratch_.begin(), scratch_.begin() + static_cast<long>(take));
    if (take < scratch_.size()) {
        lost_ += scratch_.size() - take;
        latchedErrors_ |= kErrorFifoFull;
    }
}

// Bytes 0-3 hold acqTime, little-endian. Byte 4 holds control+1 in bits 0-2, the start edge in bit
// 6 and the stop edge in bit 7; byte 5 equal to 1 starts. A payload under 8 bytes returns 0x22 and
// leaves all state untouched.
uint32_t MeasurementEngine::Command(Instrument&, const uint8_t* d, uint16_t length) {
    if (length < 8) return 0x22;
    std::lock_guard<std::mutex> lock(mutex_);
    MeasCommand c;
    c.acqTime = Le32(d);
    // Example: byte 4 0x43 decodes to control 2, startEdge 1, stopEdge 0.
    c.control = (d[4] & 7) - 1;
    c.startEdge = (d[4] >> 6) & 1;
    c.stopEdge = (d[4] >> 7) & 1;
    c.start = d[5] == 1;
    cmd_ = c;
    if (!c.start) {  // the preparing command and the stop command end any run
        TickLocked();  // a run counts until the command comes, read or not
        EndRunLocked();
        return 0;
    }
    // A start resets counted time, stream bookkeeping, over_ and the dropped bits; fifo_ is left
    // as it is.
    ++starts_;
    runCmd_ = c;
    lastTick_ = std::chrono::steady_clock::now();
    countedNs_ = 0;
    ForgetStreamLocked(0);
    over_ = false;
    droppedBits_ = 0;
    // With SetNeverActive the command still returns 0, but the run never becomes active or counts.
    active_ = !neverActive_;
    started_ = SoftwareStarted(c.control);
    counting_ = active_ && started_;
    if (source_) {
        RunContext run;
        run.modeCode = modeCode_;
        run.baseResolutionPs = baseResPs_;
        run.channels = channels_;
        if (settings_) run.settings = settings_->Snapshot();
        source_->BeginRun(run);
        // The rate is learnt once per start.
        recordsPerNs_ = source_->RecordsPerNs();
    }
    return 0;
}

void MeasurementEngine::OnArm(uint32_t value) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Any other value disarms; each reset consumes the arm, so every reset needs 3 written to 0x08
    // first.
    armed_ = value == 3;
}

int MeasurementEngine::OnFifoReset() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!armed_) return 0;  // only a reset armed through 0x08 acts
    armed_ = false;
    fifo_.clear();
    // The streamed backlog up to the present counts as cleared as well.
    ForgetStreamLocked(countedNs_);
    latchedErrors_ &= ~kErrorFifoFull;
    ++fifoResets_;
    return 0;
}

// --- registers -----------------------------------------------------------------------------

void MeasurementEngine::ReadStatus(Instrument& inst) {
    std::lock_guard<std::mutex> lock(mutex_);
    TickLocked();
    uint32_t v = inst.Peek32(reg::kStatus) & 1u;  // the ready bit belongs to the start-up side
    if (active_) v |= kStatusActive;
    // The lasting sync and reference losses keep error pending set even after the error register
    // has been read.
    if (latchedErrors_ != 0 || syncLost_ || refLost_) v |= kStatusErrorPending;
    v |= droppedBits_;
    inst.Poke32(reg::kStatus, v);
}

void MeasurementEngine::ReadError(Instrument& inst) {
    std::lock_guard<std::mutex> lock(mutex_);
    uint32_t v = latchedErrors_;
    if (syncLost_) v |= kErrorSyncLost;
    if (refLost_) v |= kErrorRefLost;
    latchedErrors_ = 0;  // reading clears what is latched; lasting conditions stay
    inst.Poke32(reg::kError, v);
}

void MeasurementEngine::ReadFifoLevel(Instrument& inst) {
    std::lock_guard<std::mutex> lock(mutex_);
    TickLocked();
    // Example of the level: 10000 records held are 40000 bytes, and 40000 / 8192 gives 4 units
    // after truncation.
    AdvanceLocked(timePerLevelRead_);
    uint32_t units;
    if (freeRunning_ && counting_) {
        units = 512;  // 4 MiB ready whenever asked
    } else if (streaming_) {
        units = static_cast<uint32_t>(
            std::min(BacklogLocked() * 4 / kLevelUnitBytes, static_cast<double>(kLevelMask)));
    } else {
        units =
            static_cast<uint32_t>(std::min<size_t>(fifo_.size() * 4 / kLevelUnitBytes, kLevelMask));
    }
    inst.Poke32(reg::kFifoLevel, units);
}

void MeasurementEngine::ReadCtc(Instrument& inst) {
    std::lock_guard<std::mutex> lock(mutex_);
    TickLocked();
    // Reads 1 while the run is active and its counting time is not over.
    inst.Poke32(reg::kCtcStatus, active_ && !over_ ? 1u : 0u);
}

void MeasurementEngine::ReadElapsed(Instrument& inst) {
    std::lock_guard<std::mutex> lock(mutex_);
    TickLocked();
    const double ticks = countedNs_ / kNsPerTick;
    double value = ticks;
    // Controls 0 and 2 report the ticks remaining, stopping at 0; for example, acqTime 10000 with
    // 2.5e8 ns counted gives 7500. Other controls report the ticks counted. runCmd_ is used so
    // that a later stop command does not change this choice.
    if (runCmd_.control == 0 || runCmd_.control == 2) {
        value = std::max(0.0, runCmd_.acqTime - ticks);
    }
    inst.Poke32(reg::kElapsed, static_cast<uint32_t>(value));
}

void MeasurementEngine::ReadRates(Instrument& inst, uint16_t length) {
    std::lock_guard<std::mutex> lock(mutex_);
    SignalRates r = source_ ? source_->Rates() : SignalRates{};
    if (syncLost_) r.syncHz = 0;
    const double perGate[3] = {r.syncHz, r.channelHz[0], r.channelHz[1]};
    // Writes only the 4-byte gates the read length covers: sync, channel 1, channel 2. Hz times
    // 0.1 gives counts per 100 ms, so 1e6 Hz reads as 100000.
    for (uint16_t i = 0; i < 3 && i * 4u + 4 <= length; ++i) {
        inst.Poke32(static_cast<uint16_t>(reg::kRates + 4 * i),
                    static_cast<uint32_t>(std::lround(perGate[i] * 0.1)));
    }
}

void MeasurementEngine::ReadSyncPeriod(Instrument& inst) {
    std::lock_guard<std::mutex> lock(mutex_);
    SignalRates r = source_ ? source_->Rates() : SignalRates{};
    uint64_t count = 0;
    // The period is in base-resolution units: at 8e7 Hz, divider 1 and 5 ps, 1/8e7 s over 5e-12 s
    // gives 2500. It is zero without sync or with a non-positive rate or resolution.
    if (!syncLost_ && r.syncHz > 0 && baseResPs_ > 0) {
        const int divider = settings_ ? settings_->Snapshot().SyncDivider() : 1;
        count = static_cast<uint64_t>(std::llround(divider / r.syncHz / (baseResPs_ * 1e-12)));
    }
    uint8_t bytes[8];
    // Stored as 8 little-endian bytes.
    for (int i = 0; i < 8; ++i) bytes[i] = static_cast<uint8_t>(count >> (8 * i));
    inst.PokeBytes(reg::kSyncPeriod, bytes, 8);
}

long MeasurementEngine::Read(uint8_t* data, size_t capacity) {
    std::unique_lock<std::mutex> lock(mutex_);
    TickLocked();
    // Streaming hands the held lock to StreamRead; when free-running is also on, the free-running
    // branch wins.
    if (streaming_ && !freeRunning_) return StreamRead(lock, data, capacity);
    const size_t maxRecords = capacity / 4;
    if (freeRunning_) {
        if (!counting_ || !source_) return 0;
        // Aligned buffers are filled in place; others go through scratch_ and memcpy.
        if (reinterpret_cast<uintptr_t>(data) % alignof(uint32_t) == 0) {
            return static_cast<long>(source_->Fill(reinterpret_cast<uint32_t*>(data), maxRecords) *
                                     4);
        }
        scratch_.resize(maxRecords);
        const size_t n = source_->Fill(scratch_.data(), maxRecords);
        std::memcpy(data, scratch_.data(), n * 4);
        return static_cast<long>(n * 4);
    }
    // Only whole records are copied, so a capacity below 4 reads nothing.
    const size_t n = std::min(maxRecords, fifo_.size());
    for (size_t i = 0; i < n; ++i) {
        const uint32_t r = fifo_[i];
        std::memcpy(data + 4 * i, &r, 4);
    }
    fifo_.erase(fifo_.begin(), fifo_.begin() + static_cast<long>(n));
    return static_cast<long>(n * 4);
}

// --- wiring ----------------------------------------------------------------------------

void MeasurementEngine::SetSettings(std::shared_ptr<InputSettings> settings) {
    std::lock_guard<std::mutex> lock(mutex_);
    settings_ = std::move(settings);
}

// Ends any run and clears the FIFO; countedNs_ is kept.
void MeasurementEngine::SetInitState(int modeCode, double baseResolutionPs, int channels) {
    std::lock_guard<std::mutex> lock(mutex_);
    modeCode_ = modeCode;
    baseResPs_ = baseResolutionPs;
    channels_ = channels;
    EndRunLocked();
    fifo_.clear();
    ForgetStreamLocked(countedNs_);
}

namespace {

MeasurementParts InstallParts(Instrument& inst) {
    MeasurementParts parts;
    parts.settings = std::make_shared<InputSettings>();
    parts.engine = std::make_shared<MeasurementEngine>();
    InstallInputSettings(inst, parts.settings);
    auto e = parts.engine;
    e->SetSettings(parts.settings);
    // The handlers capture the engine by shared_ptr, so the instrument's handler maps keep it
    // alive.
    inst.OnCommand(reg::kMeasCommand, [e](Instrument& i, uint16_t, const uint8_t* d, uint16_t n) {
        return e->Command(i, d, n);
    });
    inst.OnWrite(reg::kFifoResetArm, [e](Instrument&, uint16_t, const uint8_t* d, uint16_t n) {
        // Shorter writes leave the arm state unchanged.
        if (n >= 4) e->OnArm(Le32(d));
    });
    inst.OnRequest(kVendorFifoResetRequest, [e](Instrument&, bool in, uint16_t, uint16_t, uint8_t*,
                                                uint16_t) { return in ? -1 : e->OnFifoReset(); });
    inst.OnRead(reg::kStatus, [e](Instrument& i, uint16_t, uint16_t) { e->ReadStatus(i); });
    inst.OnRead(reg::kError, [e](Instrument& i, uint16_t, uint16_t) { e->ReadError(i); });
    inst.OnRead(reg::kFifoLevel, [e](Instrument& i, uint16_t, uint16_t) { e->ReadFifoLevel(i); });
    inst.OnRead(reg::kCtcStatus, [e](Instrument& i, uint16_t, uint16_t) { e->ReadCtc(i); });
    inst.OnRead(reg::kElapsed, [e](Instrument& i, uint16_t, uint16_t) { e->ReadElapsed(i); });
    inst.OnRead(reg::kRates, [e](Instrument& i, uint16_t, uint16_t n) { e->ReadRates(i, n); });
    inst.OnRead(reg::kSyncPeriod, [e](Instrument& i, uint16_t, uint16_t) { e->ReadSyncPeriod(i); });
    // The same engine serves as the bulk-in source.
    inst.SetBulkSource(e);
    return parts;
}

}  // namespace

MeasurementParts InstallMeasurement(Instrument& inst, ModuleController& module) {
    MeasurementParts parts = InstallParts(inst);
    // A weak pointer, so the listener does not keep the engine alive and does nothing once it is
    // gone.
    std::weak_ptr<MeasurementEngine> weak = parts.engine;
    // The listener dereferences this pointer, so the module must stay valid for as long as the
    // listener can fire.
    ModuleController* m = &module;
    module.AddInitListener([weak, m](const InitCommand& cmd) {
        if (auto e = weak.lock()) {
            const ModuleInfo info = m->GetModuleInfo();
            e->SetInitState(cmd.modeCode, info.baseResolutionPs, static_cast<int>(info.channels));
        }
    });
    return parts;
}

MeasurementParts InstallMeasurement(Instrument& inst) {
    return InstallParts(inst);
}

}  // namespace sim
