/*
 * Builds the correlation export text. A header comes first, with the creator, the raw-data file,
 * the recording time, the two routing masks as sixteen bits each, start time, time span and
 * counts. Then there is one row per usable lag of at least 150 ns, giving its tau step, tau and
 * the three G values. Real numbers go through FormatFixedPoint, which uses std::to_chars. Integers
 * go through snprintf with %lld, which adds no grouping separators.
 */
#include "cor_export.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>

namespace ts770 {
namespace {

std::string FormatInt(const char* format, long long value) {
    char buf[64];
    std::snprintf(buf, sizeof buf, format, value);
    return buf;
}

// Bit 0 comes first: mask 5 gives "1 0 1 0 0 ..." up to bit 15. Bits above 15 are not shown.
std::string MaskBits(unsigned mask) {
    std::string bits;
    for (int i = 0; i < 16; ++i) {
        if (i) bits += ' ';
        bits += (mask >> i) & 1u ? '1' : '0';
    }
    return bits;
}

// floor(tau / resolution + 0.5) kept within int, 0 when undefined.
long long TauStep(double tau, double resolution) {
    // Tau 2.5e-7 at resolution 1e-7 gives floor(2.5 + 0.5) = 3. A NaN quotient, such as 0/0, gives
    // 0. Infinities and huge quotients clamp to plus or minus INT_MAX.
    const double step = std::floor(tau / resolution + 0.5);
    if (std::isnan(step)) return 0;
    constexpr double kMax = std::numeric_limits<int>::max();
    return static_cast<long long>(std::max(-kMax, std::min(kMax, step)));
}

}  // namespace

std::string FormatFixedPoint(double value, int width, int precision) {
    std::string text;
    if (std::isnan(value)) {
        text = std::signbit(value) ? "-nan" : "nan";
    } else if (std::isinf(value)) {
        text = value < 0 ? "-inf" : "inf";
    } else {
        char buf[400];  // the largest double in fixed form has 309 digits before the point
        // The fixed format with the requested precision writes a '.' as the point regardless of
        // locale.
        const std::to_chars_result r =
            std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, precision);
        // When the conversion fails, the text stays empty and is then only padded.
        text.assign(buf, r.ec == std::errc() ? r.ptr : buf);
    }
    // Pads on the left only. Text longer than width is kept whole, as printf's width does.
    if (static_cast<int>(text.size()) < width) text.insert(0, width - text.size(), ' ');
    return text;
}

std::string FormatCorExport(const CorExportHeader& h, const CorrDisplay& d) {
    std::string out = "TTTR Correlator Export\n";
    out += h.creatorName + " version " + h.creatorVersion + " format version " + h.contentVersion +
           "\n";
    out += "Raw data: " + h.rawDataPath + "\n";
    out += "Recorded: " + h.recordedTime + "\n";
    out += "Routing Mask A: " + MaskBits(h.maskA) + "\n";
    out += "Routing Mask B: " + MaskBits(h.maskB) + "\n";
    out += "Start time [s]: " + FormatFixedPoint(d.startTime, 0, 6) + "\n";
    out += "Time span [s]: " + FormatFixedPoint(d.timeSpan, 0, 6) + "\n";
    out += FormatInt("Counts A: %lld\n", d.nA);
    out += FormatInt("Counts B: %lld\n", d.nB);
    out += "Tau resolution [s]: " + FormatFixedPoint(d.tauResolution, 15, 14) + "\n";
    out += "\n taustep       tau/s        G(A,A)    G(B,B)    G(A,B)\n";
    for (int i = 0; i <= CorrLastUsableLag(d); ++i) {
        // The negated comparison also skips a NaN tau.
        if (!(d.tau[i] >= 1.5e-7)) continue;
        out += FormatInt("%7lld", TauStep(d.tau[i], d.tauResolution)) + "     " +
               FormatFixedPoint(d.tau[i], 12, 10) + " " + FormatFixedPoint(d.gAA[i], 9, 4) + " " +
               FormatFixedPoint(d.gBB[i], 9, 4) + " " + FormatFixedPoint(d.gAB[i], 9, 4) + "\n";
    }
    return out;
}

}  // namespace ts770
