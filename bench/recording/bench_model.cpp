/*
 * Builds the starting model for the recording benchmarks: a headless model set for T2 recordings
 * of a two-input instrument with a base resolution of 5.
 */
#include "bench_model.h"

#include "headless_model.h"
#include "memory_profile_store.h"
#include "settings_environment.h"

namespace recbench {

std::unique_ptr<CHistogram> NewT2Model(int acquisitionMs) {
    // Static, so every model this function makes shares one profile store and one settings
    // environment.
    static MemoryProfileStore profile;
    static HeadlessSettingsEnvironment environment;
    auto m = NewHeadlessModel(HeadlessServices(profile, environment));
    CopyFixedText(m->m_hw.model, "Tessarin 770");
    m->m_hw.baseResolution = 5;
    m->m_instrument.numInputChannels = 2;
    m->m_hw.numInputChannels = 2;
    m->m_tttr.mode = 2;
    m->m_tttr.acquisitionTime = acquisitionMs;
    return m;
}

}  // namespace recbench
