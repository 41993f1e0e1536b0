// Default services of builds without Win32: a profile in memory, no desktop.
#include "memory_profile_store.h"
#include "model_services.h"
#include "settings_environment.h"

ModelServices& DefaultModelServices() {
    static MemoryProfileStore store;
    static HeadlessSettingsEnvironment environment;
    static ModelServices services = [] {
        ModelServices s;
        s.profile = &store;
        s.environment = &environment;
        return s;
    }();
    return services;
}
