// Event-filter settings files (".efs"): INI text with one section "MainFilter".
#pragma once

#include <string>

#include "filter_settings.h"

namespace ts770 {

// What the second line of a settings file names: the program's four-part file version
// ("1.0.0.0") and its build date in the compiler's form ("Dec 15 2023").
struct EfsStamp {
    std::string fileVersion;
    std::string buildDate;
};

// The stamp of this build.
EfsStamp BuildEfsStamp();

// The settings file's text for the dialog's values in the given mode (LF line ends; a
// text-mode stream makes them CRLF on Windows).
std::string FormatEfsText(const FilterForm& form, bool t2, const EfsStamp& stamp);

// How a scanned value is written: "%d" or "%x" (an optional "0x" prefix).
enum class EfsScan { Decimal, Hex };

// Reads one value of key in section from the file's text: 1 and *value set, or 0 and
// *message set to the text to show ("Cannot find parameter ..." when the key is missing
// or holds no number, "Invalid value for parameter ..." when it lies outside
// minimum..maximum or overflows).
int ReadFilterFile(const std::string& text, const char* section, const char* key, EfsScan scan,
                   long minimum, long maximum, const std::string& file, long* value,
                   std::string* message);

// Loads a settings file's text into the dialog's controls in the order the dialog reads
// them, stopping at the first key that fails; the keys before it have taken effect.
// Boxes of channels the instrument lacks (inputChannels) stay unticked; a clear sync bit
// leaves the sync box as it is. Returns true, or false with *message set.
bool LoadEfsText(const std::string& text, const std::string& file, int inputChannels,
                 FilterForm* form, std::string* message);

}  // namespace ts770
