// The correlation results as the plot shows them and the export writes them, and the
// values derived from them: G(0) and brightness read-outs.
#pragma once

#include <array>
#include <string>

namespace ts770 {

constexpr int kCorrMaxLags = 640;

struct CorrDisplay {
    int lagCount = 0;  // what the correlator's set-up returned
    std::array<double, kCorrMaxLags> tau{};
    std::array<double, kCorrMaxLags> gAA{};
    std::array<double, kCorrMaxLags> gBB{};
    std::array<double, kCorrMaxLags> gAB{};  // the mean of G(A,B) and G(B,A)
    double startTime = 0.0;                  // s
    double timeSpan = 0.0;                   // s
    unsigned nA = 0;
    unsigned nB = 0;
    double tauResolution = 0.0;  // s
    // The share of the start photons that the correlator counted (CorrCountedShare): below
    // 1 when its counting threads could not keep up with the photon rate and skipped some.
    double countedShare = 1.0;
};

// The lag indices the plot and the export use: 0 to lagCount - 2, within the arrays.
int CorrLastUsableLag(const CorrDisplay& d);

struct CorrReadouts {
    bool defined = false;  // false when no lag lies from 150 ns to below 1 us
    double g0AA = 0, g0BB = 0, g0AB = 0;
    double brightA = 0, brightB = 0, brightAB = 0;
};

CorrReadouts ComputeCorrReadouts(const CorrDisplay& d);

// The read-out texts of one curve in the user's number format: " %4.3f " and " %1.0f ",
// or " n.a. " for both when the read-outs are undefined.
struct CorrReadoutTexts {
    char g0[64];
    char brightness[64];
};
CorrReadoutTexts FormatCorrReadout(const CorrReadouts& r, double g0, double brightness);

// The read-out of the share counted, shown beside the G(0) read-outs while it is below
// 100 %: "counted 66.5 %", rounded down so that a share below 100 % never reads 100.0;
// empty when every start photon was counted.
std::string FormatCorrCountedShare(const CorrDisplay& d);

}  // namespace ts770
