#pragma once
// What the measurement model takes from its surroundings: the profile, the system
// environment of the settings, the program's identity texts, the clock, and the
// instrument operations that construction and the first reset run. The program
// uses DefaultModelServices(); tests hand in their own.

#include <ctime>
#include <string>

class CHistogram;
class ControlHost;
class InstrumentApi;
class ProfileStore;
class SettingsEnvironment;

// The model's view of its owning document.
class ModelDocument {
  public:
    virtual ~ModelDocument() = default;
    // Full path of the document's file; "" when it has none.
    virtual std::string GetPathName() const = 0;
};

// Registry key of the program's profile: HKEY_CURRENT_USER\Software\<company>\<app>.
constexpr const char* kProfileCompanyKey = "Brondvale";
constexpr const char* kProfileApplicationName = "Tessarin 770";

struct ModelServices {
    ProfileStore* profile = nullptr;             // required; not owned
    SettingsEnvironment* environment = nullptr;  // required; not owned
    std::string productName = "Tessarin 770";    // from the string table
    std::string contentVersion = "1.0";          // from the string table
    std::string programVersion = "0.0.0.0";      // the program's file version text
    std::time_t (*clock)() = nullptr;            // current time; null: std::time
    bool setUserLocale = true;                   // construction selects the "" locale
    // Instrument operations; null: not run.
    void (*openHardware)(CHistogram& model) = nullptr;
    void (*applySettingsToHardware)(CHistogram& model) = nullptr;
    // The instrument control's library calls and its surroundings (not owned); without
    // them the model acts as without an instrument and shows nothing.
    InstrumentApi* instrument = nullptr;
    ControlHost* controlHost = nullptr;
};

// The program's services: in the Windows build the registry profile under the key
// above, the Win32 environment and the program's own file version; elsewhere a
// profile in memory and an environment without desktop. Start-up may change them
// before the document is created.
ModelServices& DefaultModelServices();
