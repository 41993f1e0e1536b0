#include "complete_instrument.h"

#include <algorithm>

#include "mode_source.h"
#include "module_controller.h"

namespace sim {

HistoGeneratorOptions HistoOptionsFor(const SignalOptions& signals) {
    HistoGeneratorOptions o;
    o.syncHz = signals.syncHz;
    o.seed = signals.seed;
    for (int c = 0; c < 2; ++c) {
        o.channelHz[c] = signals.channelHz[c];
        o.shape[c].delayPs = signals.delayPs;
        o.shape[c].tau1Ps = signals.decayPs[c];
    }
    return o;
}

TttrGeneratorOptions TttrOptionsFor(const SignalOptions& signals) {
    TttrGeneratorOptions o;
    o.syncHz = signals.syncHz;
    o.seed = signals.seed;
    for (int c = 0; c < 2; ++c) {
        o.channelHz[c] = signals.channelHz[c];
        o.delayPs[c] = signals.delayPs;
        o.tauPs[c] = signals.decayPs[c];
    }
    std::fill(std::begin(o.markerHz), std::end(o.markerHz), signals.markerHz);
    return o;
}

namespace {

constexpr size_t kHostClockFifoRecords = 64u << 20;

}  // namespace

CompleteInstrument::CompleteInstrument(const CompleteInstrumentOptions& options)
    : inst_(std::make_shared<Instrument>()),
      device_(std::make_unique<Tessarin770>(*inst_, options.device)) {
    ModuleInfo info = device_->Module().GetModuleInfo();
    info.channels = static_cast<uint32_t>(std::min(std::max(options.signals.inputs, 1), 2));
    device_->Module().SetModuleInfo(info);
    // The library counts the inputs from the flash's hardware record (bit 0 of its info
    // word: two inputs), not from the module: both tell the same count.
    FlashContent& content = device_->Content();
    content.hwInfoWord = (content.hwInfoWord & ~1u) | (info.channels > 1 ? 1u : 0u);
    device_->RewriteFlash();
    device_->Module().SetExternalReferenceMissing(options.referenceMissing);
    measurement_ = InstallMeasurement(*inst_, device_->Module());
    tttr_ = InstallTttr(*inst_);
    histo_ = std::make_shared<HistoGenerator>(HistoOptionsFor(options.signals));
    timeTagged_ = std::make_shared<TttrGenerator>(tttr_, TttrOptionsFor(options.signals));
    auto source = std::make_shared<ModeSource>(histo_, timeTagged_);
    if (!options.hostClock) {
        measurement_.engine->SetSource(source);
    } else {
        // Records are made on a thread of their own, up to the present, while the USB
        // streaming thread hands the earlier ones over.
        ahead_ = std::make_shared<StreamAhead>(source);
        MeasurementEngine* engine = measurement_.engine.get();  // outlives the making
        ahead_->SetLimit([engine] { return engine->StreamLimitNs(); });
        measurement_.engine->SetSource(ahead_);
        measurement_.engine->SetWallClock(true);
        measurement_.engine->SetStreaming(true);
        // A deep FIFO (256 MiB; the level register counts up to 1 GiB): a client that
        // keeps up rides out a pause of its host of 0.8 s at the top rate, 6 s at 10 M
        // records/s. The streamed FIFO is counting time, so its depth costs no memory.
        measurement_.engine->SetFifoCapacity(kHostClockFifoRecords);
    }
}

// The making stops before the engine it asks may go (the bus may keep the instrument).
CompleteInstrument::~CompleteInstrument() {
    if (ahead_) ahead_->Stop();
}

}  // namespace sim
