/*
 * Turns a curve record and its hardware settings into the strings of the Curve Details dialog.
 * FormatCurveDetails fills the fields in order. It hands both trigger inputs to TriggerOf, the
 * mode pair to ModeTexts and the three parameters to ParameterTexts. Rates and the total count go
 * through FormatShortExponent, and the stop reason goes through StopReasonText. ShownWarnings
 * decides whether the warnings box appears, and CurveWarningsMessage appends the note about
 * channels to the library's text.
 */
#include "curve_details.h"

#include <cstdio>
#include <ctime>

#include "shorten_exponent.h"
#include "stop_reason.h"

namespace {

template <typename... Args>
std::string Format(const char* format, Args... args) {
    // snprintf cuts the text at 127 characters. Each argument's type must match its conversion,
    // for example an int for %1d.
    char text[128];
    std::snprintf(text, sizeof text, format, args...);
    return text;
}

TriggerTexts TriggerOf(const InputChannelSettings& in, int hysteresisCode) {
    TriggerTexts t;
    // A CFD input shows its zero cross and level, with no hysteresis. Any other input shows its
    // edge and level, and its hysteresis comes from the shared code, where any nonzero value means
    // about 35 mV.
    if (in.trigMode == TRGMODE_CFD) {
        t.first = Format("%1d mV", in.cfdZeroCross);
        t.level = Format("%1d mV", in.cfdLevel);
        t.hysteresis = "n.a.";
    } else {
        t.edgeLabels = true;
        t.first = Format("%1d", in.trigEdge);
        t.level = Format("%1d mV", in.trigLevel);
        t.hysteresis = hysteresisCode != 0 ? "ca. 35 mV" : "ca. 3 mV";
    }
    return t;
}

std::string RecordedOn(uint32_t timeOfRecording, const std::string& creationTime) {
    // A time of 0 means the record stores none, so the creation time of the current data stands
    // in. The creation time is also returned when localtime or strftime fails. std::localtime
    // returns shared static storage, so the result is formatted at once.
    if (timeOfRecording == 0) return creationTime;
    const std::time_t t = static_cast<std::time_t>(timeOfRecording);
    const std::tm* local = std::localtime(&t);
    if (local == nullptr) return creationTime;
    char text[128];
    if (std::strftime(text, sizeof text, "%x      %X", local) == 0) return creationTime;
    return text;
}

void ModeTexts(const CurveRecord& r, CurveDetailTexts& t) {
    const char* sub = nullptr;
    switch (r.mode) {
        case kMeasModeInteractive: {
            static const char* const kSub[] = {"Oscilloscope", "Integration", "TRES", "SEQ"};
            t.mode = "Interactive";
            // A sub-mode code outside 0 to kSubModeSeq gets no name here and ends as "Code n"
            // below.
            if (r.subMode >= 0 && r.subMode <= kSubModeSeq) sub = kSub[r.subMode];
            break;
        }
        case kMeasModeContinuous:
            return;  // both fields stay empty
        case kMeasModeT2:
            t.mode = "T2";
            sub = r.subMode == kSubModeTimed ? "T2 Timed" : r.subMode == kSubModeImaging ? "T2 Imaging" : nullptr;
            break;
        case kMeasModeT3:
            t.mode = "T3";
            sub = r.subMode == kSubModeTimed ? "T3 Timed" : r.subMode == kSubModeImaging ? "T3 Imaging" : nullptr;
            break;
        // For an unknown mode, both the mode and the sub-mode show their raw codes.
        default:
            t.mode = Format("Code %1d", r.mode);
            t.subMode = Format("Code %1d", r.subMode);
            return;
    }
    // This also catches T2 and T3 sub-modes other than Timed and Imaging.
    t.subMode = sub != nullptr ? std::string(sub) : Format("Code %1d", r.subMode);
}

void ParameterTexts(const CurveRecord& r, CurveDetailTexts& t) {
    const double* v = r.parameterValues;
    // The parameter layout depends on the sub-mode alone, whatever the mode is.
    switch (r.subMode) {
        case kSubModeOscilloscope:
        case kSubModeIntegration:
            t.parametersShown = false;
            return;
        case kSubModeTres:
            t.parameterLabelsOwn = true;
            t.parameterLabels[0] = "Wavelength";
            t.parameterLabels[1] = "Parameter 2";
            t.parameterLabels[2] = "Parameter 3";
            t.parameterValues[0] = Format("%6.2lf nm", v[0]);
            t.parameterValues[1] = Format("%5.2lf", v[1]);
            t.parameterValues[2] = Format("%5.2lf", v[2]);
            return;
        case kSubModeSeq:
            t.parameterLabelsOwn = true;
            t.parameterLabels[0] = "Index";
            t.parameterLabels[1] = "Parameter 2";
            t.parameterLabels[2] = "Returncode";
            // SEQ values are shown without decimals, in a field 9 wide.
            for (int i = 0; i < 3; ++i) t.parameterValues[i] = Format("%9.0lf", v[i]);
            return;
        default:
            // Every other sub-mode keeps the template's labels (parameterLabelsOwn stays false)
            // and shows three decimals.
            for (int i = 0; i < 3; ++i) t.parameterValues[i] = Format("%7.3lf", v[i]);
            return;
    }
}

}  // namespace

CurveDetailTexts FormatCurveDetails(const CurveDetailSource& source) {
    const CurveRecord& r = *source.record;
    const HardwareSettings& hw = r.hardware;
    CurveDetailTexts t;
    t.caption = Format(" Details for Display Trace %1d  =  Curve in Memory Block %1d", source.trace,
                       source.block);
    // A divider of 1 means the sync is not divided, and it is shown as "None".
    t.syncDivider = hw.sync.divider == 1 ? std::string("None") : Format("%1d", hw.sync.divider);
    t.sync = TriggerOf(hw.sync.input, hw.inputHysteresis);
    t.syncOffset = Format("%1d ps", hw.sync.input.offset);
    // The channel index is zero-based but shown one-based. Example: index 0 of 4 inputs reads "1
    // of 4".
    t.channel = Format("%1d of %1d", r.channelIndex + 1, hw.numInputChannels);
    t.input = TriggerOf(r.channel, hw.inputHysteresis);
    t.inputOffset = Format("%1d ps", r.channel.offset);
    t.recordedOn = RecordedOn(r.timeOfRecording, source.creationTime);
    t.serial = Format("%04d", hw.serialNumber);
    ModeTexts(r, t);
    t.offset = Format("%1d ns", r.offset);
    t.resolution = Format("%6.0f ps", r.resolution);
    // Continuous mode with an external clock has no acquisition times or stop reason. In every
    // other case, the times are held in milliseconds and shown in seconds, for example 1500 as
    // "1.500 s".
    if (r.mode == kMeasModeContinuous && r.subMode == kSubModeExternalClock) {
        t.acquisitionTime = t.stopAfter = t.stopReason = "n.a.";
    } else {
        t.acquisitionTime = Format("%4.3f s", r.acquisitionTime / 1000.0);
        t.stopAfter = Format("%4.3f s", r.stopAfter / 1000.0);
        t.stopReason = StopReasonText(r.stopReason);
    }
    ParameterTexts(r, t);
    t.syncRate = FormatShortExponent(r.syncRate) + "/s";
    t.inputRate = FormatShortExponent(r.inputRate) + "/s";
    t.histogramRate = FormatShortExponent(r.histCountRate) + "/s";
    t.totalCount = FormatShortExponent(static_cast<double>(r.integralCount));
    t.warningsShown = ShownWarnings(r.warnings, source.warningsMask) != 0;
    return t;
}

int ShownWarnings(int recordWarnings, uint32_t mask) {
    // The bits are masked as unsigned so that a negative warnings value keeps its bit pattern.
    // Example: warnings 0x6 and mask 0x4 give 4, so the box is shown.
    return static_cast<int>(static_cast<uint32_t>(recordWarnings) & mask);
}

std::string CurveWarningsMessage(const std::string& libraryText) {
    return libraryText + "\nNote that the warnings relate to all input channels used in " +
           "this measurement and may not directly relate to this particular curve.";
}
