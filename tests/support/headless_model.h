#pragma once
// The model as the program's document holds it, built without the program around it:
// the tests and benchmarks give it a profile store and a settings environment of their
// own, leave the process's locale alone and, where they drive an instrument, its
// library calls.

#include <memory>

#include "histogram.h"

// The services of a model without the program: the given profile store and settings
// environment, the locale left as it is, no instrument.
ModelServices HeadlessServices(ProfileStore& profile, SettingsEnvironment& environment);

// HeadlessServices with a fixed clock and program version, so that what the model
// writes is the same on every run.
ModelServices TestServices(ProfileStore& profile, SettingsEnvironment& environment);

// services with the instrument's library calls, their host and the time-tagged
// device (each may be null: not there).
ModelServices WithInstrument(ModelServices services, InstrumentApi* instrument,
                             ControlHost* host, TTTRDevice* device = nullptr);

// A model over services as the program's new document: its settings from the profile.
std::unique_ptr<CHistogram> NewHeadlessModel(const ModelServices& services);

// A new document whose instrument is open with the given number of inputs, as after a
// successful start.
std::unique_ptr<CHistogram> NewActiveModel(const ModelServices& services, int inputChannels);
