// The correlation plot's geometry and the correlator dialog's spin rules, free of any
// window so that they are tested alone.
#pragma once

namespace ts770 {

struct PlotRect {
    int left = 0, top = 0, right = 0, bottom = 0;
};

// The plot rectangle inside a client area, with margins from the text extent of "00000".
PlotRect CorrPlotRect(int clientWidth, int clientHeight, int textWidth, int textHeight);

// Pixel of a lag on the logarithmic axis from 10^minExp to 10^maxExp s, and of a G value
// on the linear axis from gMin to gMax. NaN, infinite and huge values are clamped to a
// few plot sizes outside the rectangle, so every result is a sane drawing coordinate.
int CorrLagToX(double tau, int minExp, int maxExp, const PlotRect& r);
int CorrGToY(double g, float gMin, float gMax, const PlotRect& r);

// The G axis: the number of intervals, and the label format.
int CorrGAxisDivisions(float gMin, float gMax);
const char* CorrGAxisLabelFormat(float gMin, float gMax);

// The first index (1 or more) the curves start at: the first lag of at least 150 ns.
int CorrFirstPlottedLag(const double* tau, int lastUsable);

// Spin rules; *beep is set when the value hit a limit.
float CorrGMinSpin(float gMin, float gMax, int delta, bool* beep);
float CorrGMaxSpin(float gMax, float gMin, int delta, bool* beep);
int CorrLagMinSpin(int minExp, int maxExp, int delta, bool* beep);
int CorrLagMaxSpin(int maxExp, int minExp, int delta, bool* beep);
float CorrUpdateTimeSpin(float seconds, int delta, bool* beep);

// Axis limits as stored in the profile; reversed or equal pairs fall back to the defaults.
struct CorrAxisLimits {
    int lagMinExp = -7, lagMaxExp = -1;
    float gMin = -1.0f, gMax = 5.0f;
};
CorrAxisLimits CorrStoredAxisLimits(int lagMinExp, int lagMaxExp, float gMin, float gMax);

}  // namespace ts770
