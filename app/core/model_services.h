#pragma once
// What the measurement model takes from its surroundings: the profile, the system
// environment of the settings, the program's identity texts, the clock, and the
// instrument operations that construction and the first reset run. The program
// uses DefaultModelServices(); tests hand in their own.

#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <string>

class CHistogram;
class ControlHost;
class InstrumentApi;
class ProfileStore;
class SettingsEnvironment;
class TTTRDevice;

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

// The progress of a long step of a file load (the histogramming of a T3 file's
// records) and the user's way to cancel it; the display ends when the object goes.
class LoadProgress {
  public:
    virtual ~LoadProgress() = default;
    // done of total units are through; false once the user cancelled.
    virtual bool Advance(uint64_t done, uint64_t total) = 0;
};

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
    // The library calls of a time-tagged recording (not owned); null: no run starts.
    TTTRDevice* tttrDevice = nullptr;

    // Measurement files. The creator name is the product name of the program's
    // version resource, which the reader accepts as this program's own.
    std::string creatorSoftwareName = "Tessarin 770 Pelmo";
    // Status-bar text and message boxes of saving and loading; null: not shown.
    std::function<void(const char* text)> showStatus;
    std::function<void(const char* text)> showMessage;
    // The File_GUID text of a new file (38 characters and NUL); null or false: a
    // fresh random GUID.
    std::function<bool(char (&text)[39])> makeFileGuid;
    // Refreshes the model's instrument identity before it is written; null: not run.
    std::function<void(CHistogram& model)> refreshHardwareIdentity;
    // Asks for the range of records to histogram from a T3 file (records in the file,
    // From and To in and out); false: cancelled. Null: every record.
    std::function<bool(double records, double& from, double& to)> chooseT3Range;
    // Starts the progress display of a long load step; null: none, never cancelled.
    std::function<std::unique_ptr<LoadProgress>()> beginLoadProgress;
};

// The program's services: in the Windows build the registry profile under the key
// above, the Win32 environment and the program's own file version; elsewhere a
// profile in memory and an environment without desktop. Start-up may change them
// before the document is created.
ModelServices& DefaultModelServices();
