/*
 * Connects the portable opening to the program. It holds a settable user interface with a silent
 * fallback and the process-wide device values. OpenModelHardware runs OpenHardware with the
 * model's clock source, then stores the flag and, on success, the hardware texts in the model.
 * Error reports go through the same interface with the current device index.
 */
#include "model_discovery.h"

#include <atomic>
#include <cstring>

#include "device_discovery.h"
#include "histogram.h"
#include "library_instrument_api.h"
#include "process_globals.h"

namespace {

// Fallback used while no interface is set: it drops every text and answers Cancel to every box, so
// a failed reference clock switch is never retried.
class SilentUi : public DiscoveryUi {
  public:
    void SetSplashStatus(const std::string&) override {}
    BoxAnswer ShowMessage(const std::string&, BoxKind) override { return BoxAnswer::Cancel; }
    void Pause(int) override {}
};

std::atomic<DiscoveryUi*> g_ui{nullptr};

DeviceSlot ProgramSlot() {
    return DeviceSlot{CurrentDeviceIndex, DeviceSerialText, DeviceModelText};
}

}  // namespace

void SetModelDiscoveryUi(DiscoveryUi* ui) {
    g_ui = ui;
}

DiscoveryUi& ModelDiscoveryUi() {
    static SilentUi silent;
    DiscoveryUi* ui = g_ui.load();
    return ui ? *ui : silent;
}

int OpenModelHardware(CHistogram& model) {
    DeviceSlot slot = ProgramSlot();
    OpenedHardware hardware;
    int active = OpenHardware(ProgramInstrumentApi(), slot, ModelDiscoveryUi(),
                              model.m_instrument.refClockSource, &hardware);
    model.m_instrument.hardwareActive = active;
    // An instrument is ready again: a later loss is a loss of its own, told anew.
    if (active) model.m_instrument.instrumentLost = 0;
    if (active) {
        static_assert(sizeof model.m_hw.model == sizeof hardware.model, "model text size");
        static_assert(sizeof model.m_hw.version == sizeof hardware.version, "version text size");
        // The static_asserts keep the model's fields the same size as OpenHardware's buffers,
        // which it has already terminated, so whole-buffer copies are in range.
        std::memcpy(model.m_hw.model, hardware.model, sizeof hardware.model);
        std::memcpy(model.m_hw.version, hardware.version, sizeof hardware.version);
    }
    // Set on failure too: it marks only that an attempt ended, whatever its result.
    model.m_instrument.openAttemptFinished = 1;
    return active;
}

void OpenModelHardwareHook(CHistogram& model) {
    OpenModelHardware(model);
}

void ReportModelApiError(int code) {
    ReportApiError(ProgramInstrumentApi(), ModelDiscoveryUi(), CurrentDeviceIndex, code);
}
