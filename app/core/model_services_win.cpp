// Default services of the Windows program: the registry profile, the Win32
// environment, the program's own file version.
#include <windows.h>

#include "model_services.h"
#include "registry_profile_store.h"
#include "settings_environment.h"
#include "version_info.h"

ModelServices& DefaultModelServices() {
    static RegistryProfileStore store(kProfileCompanyKey, kProfileApplicationName);
    static WindowsSettingsEnvironment environment;
    static ModelServices services = [] {
        ModelServices s;
        s.profile = &store;
        s.environment = &environment;
        CVersionInfo version(GetModuleHandleA(nullptr));
        version.FormatVersion(s.programVersion);
        // Files name their creator by the version resource's product name.
        if (version.GetProductName()[0] != '\0') s.creatorSoftwareName = version.GetProductName();
        return s;
    }();
    return services;
}
