/*
 * Builds the seven read-out texts of the main view from one LiveMeasurement snapshot, each
 * read-out showing channel 1 over channel 2 joined by a newline. Rates and totals use the short
 * exponent form, peak counts use plain numbers, and times use a format chosen by the bin
 * resolution.
 */
#include "readout_texts.h"

#include <cstdio>

#include "histogram.h"
#include "shorten_exponent.h"

const std::array<int, kViewReadouts> kReadoutValueIds = {1038, 1036, 1032, 1037, 1033, 1034, 1035};
const std::array<int, kViewReadouts> kReadoutBoxIds = {1107, 1146, 1147, 1148, 1149, 1150, 1151};

namespace {

std::string TwoLines(const std::string& first, const std::string& second) {
    return first + "\n" + second;
}

std::string Rates(const int (&values)[kModelInputChannels]) {
    return TwoLines(FormatShortExponent(values[0]), FormatShortExponent(values[1]));
}

std::string Count(uint32_t value) {
    char text[32];
    // The width of six keeps short counts right-aligned, so 42 prints as four spaces then 42.
    std::snprintf(text, sizeof text, "%6lu", static_cast<unsigned long>(value));
    return text;
}

// Nanoseconds with three decimals at fine resolutions, else in exponent form.
std::string Time(float ns, double resolutionPs) {
    // For example, 25,000 ps gives exponent form, while 4 ps prints 1.5 ns as " 1.500".
    if (resolutionPs >= kExponentTimesFromPs) return FormatShortExponent(ns);
    char text[64];
    std::snprintf(text, sizeof text, "%6.3f", static_cast<double>(ns));
    return text;
}

}  // namespace

std::array<std::string, kViewReadouts> ReadoutTexts(const LiveMeasurement& live,
                                                    double resolutionPs) {
    return {
        FormatShortExponent(live.syncRate) + "\n ",
        Rates(live.inputRates),
        Rates(live.histCountRates),
        TwoLines(FormatShortExponent(static_cast<double>(live.totals[0])),
                 FormatShortExponent(static_cast<double>(live.totals[1]))),
        TwoLines(Count(live.peakCount[0]), Count(live.peakCount[1])),
        TwoLines(Time(live.peakTime[0], resolutionPs), Time(live.peakTime[1], resolutionPs)),
        TwoLines(Time(live.fwhm[0], resolutionPs), Time(live.fwhm[1], resolutionPs)),
    };
}
