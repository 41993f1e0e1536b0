/*
 * Derives the read-outs shown beside the plot from a CorrDisplay. G(0) is the mean of each curve
 * over the lags from 150 ns to below 1 us, and brightness is counts times G(0) per second of time
 * span. It also formats these as texts and formats the counted-share note.
 */
#include "corr_display.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace ts770 {

int CorrLastUsableLag(const CorrDisplay& d) {
    // Caps lagCount at the arrays' size. A lagCount of 0 or 1 gives a negative value, so loops
    // from 0 to this value run no times.
    return std::min(d.lagCount, kCorrMaxLags) - 2;
}

CorrReadouts ComputeCorrReadouts(const CorrDisplay& d) {
    CorrReadouts r;
    double sumAA = 0, sumBB = 0, sumAB = 0;
    int count = 0;
    for (int i = 0; i <= CorrLastUsableLag(d); ++i) {
        // The negated test also drops lags whose tau is NaN.
        if (!(d.tau[i] >= 150e-9 && d.tau[i] < 1e-6)) continue;
        sumAA += d.gAA[i];
        sumBB += d.gBB[i];
        sumAB += d.gAB[i];
        ++count;
    }
    if (count == 0) return r;
    r.defined = true;
    r.g0AA = sumAA / count;
    r.g0BB = sumBB / count;
    r.g0AB = sumAB / count;
    // With a zero time span, the brightness values stay 0 while G(0) is still defined.
    if (d.timeSpan != 0.0) {
        r.brightA = d.nA * r.g0AA / d.timeSpan;
        r.brightB = d.nB * r.g0BB / d.timeSpan;
        // The cross brightness uses the mean count of A and B, (nA + nB) / 2.
        r.brightAB = (static_cast<double>(d.nA) + d.nB) * r.g0AB / (2.0 * d.timeSpan);
    }
    return r;
}

CorrReadoutTexts FormatCorrReadout(const CorrReadouts& r, double g0, double brightness) {
    CorrReadoutTexts t;
    if (!r.defined) {
        std::snprintf(t.g0, sizeof t.g0, " n.a. ");
        std::snprintf(t.brightness, sizeof t.brightness, " n.a. ");
        return t;
    }
    std::snprintf(t.g0, sizeof t.g0, " %4.3f ", g0);
    // A brightness beyond the buffer is cut rather than overrun.
    std::snprintf(t.brightness, sizeof t.brightness, " %1.0f ", brightness);
    return t;
}

std::string FormatCorrCountedShare(const CorrDisplay& d) {
    if (d.countedShare >= 1.0) return "";
    // The negated test clamps negative shares and NaN to 0.
    const double share = d.countedShare > 0.0 ? d.countedShare : 0.0;  // NaN too
    char text[64];
    // Share 0.6659 gives floor(665.9) / 10 = 66.5, and 0.99995 reads 99.9.
    std::snprintf(text, sizeof text, "counted %.1f %%", std::floor(share * 1000.0) / 10.0);
    return text;
}

}  // namespace ts770
