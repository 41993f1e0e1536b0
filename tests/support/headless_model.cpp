/*
 * Builds the services a model needs outside the program and the models over them. TestServices
 * layers a fixed version and clock on HeadlessServices, and WithInstrument adds the instrument
 * pointers to a copy it returns. NewActiveModel starts from NewHeadlessModel and then marks the
 * instrument open.
 */
#include "headless_model.h"

ModelServices HeadlessServices(ProfileStore& profile, SettingsEnvironment& environment) {
    ModelServices s;
    s.profile = &profile;
    s.environment = &environment;
    s.setUserLocale = false;
    return s;
}

ModelServices TestServices(ProfileStore& profile, SettingsEnvironment& environment) {
    ModelServices s = HeadlessServices(profile, environment);
    s.programVersion = "1.2.3.4";
    // The clock returns the same instant on every call, so any time the model stamps never differs
    // between runs.
    s.clock = [] { return std::time_t{1700000000}; };
    return s;
}

ModelServices WithInstrument(ModelServices services, InstrumentApi* instrument,
                             ControlHost* host, TTTRDevice* device) {
    services.instrument = instrument;
    services.controlHost = host;
    services.tttrDevice = device;
    return services;
}

std::unique_ptr<CHistogram> NewHeadlessModel(const ModelServices& services) {
    auto model = std::make_unique<CHistogram>(services);
    model->ResetForNewDocument();
    return model;
}

std::unique_ptr<CHistogram> NewActiveModel(const ModelServices& services, int inputChannels) {
    auto model = NewHeadlessModel(services);
    model->m_instrument.hardwareActive = 1;
    model->m_instrument.numInputChannels = inputChannels;
    return model;
}
