// The ASCII correlation export (".cor"). Numbers are written with a decimal point whatever
// the user's locale, without touching the process-wide locale, which other threads and
// windows go on using meanwhile.
#pragma once

#include <string>

#include "corr_display.h"

namespace ts770 {

struct CorExportHeader {
    std::string creatorName;
    std::string creatorVersion;
    std::string contentVersion;
    std::string rawDataPath;   // the recording's ".btu" file
    std::string recordedTime;  // its creation time text
    unsigned maskA = 0;
    unsigned maskB = 0;
};

// The whole export text (LF line ends; a text-mode stream makes them CRLF on Windows).
// Only lags of at least 150 ns are written.
std::string FormatCorExport(const CorExportHeader& header, const CorrDisplay& display);

// printf's "%<width>.<precision>f" with a decimal point in any locale.
std::string FormatFixedPoint(double value, int width, int precision);

}  // namespace ts770
