#pragma once
// What the firmware update dialog decides, apart from its window: the offer check, the
// texts, the closing rule and the log it keeps. This system has no update procedure.

#include <cstdarg>
#include <string>

namespace service {

// The offer check made when an instrument is opened: no update is ever needed.
int IsUpdateNeeded();

// The message that would offer the update (also shown when an opened instrument's
// firmware is found outdated).
inline constexpr char kFirmwareOutdatedText[] =
    "The firmware of your Tessarin 770 device is outdated and an update is recommended. \n\n"
    "You can (but need not) perform a firmware update right here. \n"
    "As to the implications, please read the following instructions carefully. \n";

constexpr const char* kFirmwareUpdateSection = "Settings";
constexpr const char* kFirmwareDoNotAskKey = "FwUpdDoNotAskAgain";
constexpr int kLogLineLimit = 2048;  // characters of one formatted log line, zero included

// The Start Update button follows the acceptance check box, unless an update runs.
bool StartUpdateEnabled(bool busy, bool accepted, bool enabledNow);

// OK and Cancel: nothing while busy; otherwise the dialog closes, and the do-not-ask
// choice is stored when its box is checked.
struct CloseDecision {
    bool close = false;
    bool storeDoNotAsk = false;
};
CloseDecision DecideClose(bool busy, bool doNotAskChecked);

// The dialog's log text.
class FirmwareUpdateLog {
  public:
    // Both return the number of lines the text added (what the log view scrolls by).
    int AppendLog(const std::string& text);
    int LogPrintf(const char* format, ...)
#if defined(__GNUC__)
        __attribute__((format(printf, 2, 3)))
#endif
        ;
    int LogVPrintf(const char* format, va_list args);
    const std::string& Text() const {
        return text_;
    }

  private:
    std::string text_;
};

}  // namespace service
