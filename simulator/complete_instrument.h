#pragma once
// One place that assembles a complete emulated Tessarin 770: the instrument core, the
// start-up side (identity, flash, module), the measurement side with its settings, the
// time-tagged controls and both event generators behind one mode-following source.
// The launcher, the emulated-instrument test fixtures, the simulated host module and
// the measurement fixtures all build their instruments here.
//
//   sim::CompleteInstrumentOptions o;
//   o.signals.syncHz = 80e6;
//   o.hostClock = true;                    // counting time follows the host's clock
//   sim::CompleteInstrument unit(o);
//   unit.Inst(); unit.Device(); unit.Engine(); unit.Histo(); unit.TimeTagged();

#include <cstdint>
#include <memory>

#include "histo_generator.h"
#include "instrument.h"
#include "measurement_engine.h"
#include "stream_ahead.h"
#include "tessarin770.h"
#include "tttr_control.h"
#include "tttr_generator.h"

namespace sim {

// What the instrument's inputs see: the signals of a test, the demo or a benchmark.
struct SignalOptions {
    double syncHz = 20e6;                  // laser pulses at the sync input
    double channelHz[2] = {200e3, 100e3};  // photons per second at each input
    int inputs = 2;                        // input channels the module has (1 or 2)
    double delayPs = 2000;                 // where the decay starts after the sync
    double decayPs[2] = {1500, 3000};      // decay time of each input
    double markerHz = 0;                   // random pulses on each marker input
    uint64_t seed = 770;                   // every stream is reproducible from it
};

struct CompleteInstrumentOptions {
    Tessarin770Options device;
    SignalOptions signals;
    bool hostClock = false;         // wall clock and the streamed FIFO (see the engine)
    bool referenceMissing = false;  // an external reference clock is asked for in vain
};

// The generator options that go with the signals.
HistoGeneratorOptions HistoOptionsFor(const SignalOptions& signals);
TttrGeneratorOptions TttrOptionsFor(const SignalOptions& signals);

class CompleteInstrument {
  public:
    explicit CompleteInstrument(const CompleteInstrumentOptions& options = {});
    ~CompleteInstrument();
    CompleteInstrument(const CompleteInstrument&) = delete;
    CompleteInstrument& operator=(const CompleteInstrument&) = delete;

    std::shared_ptr<Instrument> Shared() const { return inst_; }
    Instrument& Inst() { return *inst_; }
    Tessarin770& Device() { return *device_; }
    MeasurementParts& Measurement() { return measurement_; }
    MeasurementEngine& Engine() { return *measurement_.engine; }
    std::shared_ptr<TttrControl> Tttr() const { return tttr_; }
    std::shared_ptr<HistoGenerator> Histo() const { return histo_; }
    std::shared_ptr<TttrGenerator> TimeTagged() const { return timeTagged_; }

  private:
    std::shared_ptr<Instrument> inst_;
    std::unique_ptr<Tessarin770> device_;
    MeasurementParts measurement_;
    std::shared_ptr<TttrControl> tttr_;
    std::shared_ptr<HistoGenerator> histo_;
    std::shared_ptr<TttrGenerator> timeTagged_;
    std::shared_ptr<StreamAhead> ahead_;  // host clock: records made ahead of the reader
};

}  // namespace sim
