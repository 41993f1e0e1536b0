/*
 * Builds the curve-details text of one curve record, one line at a time, into a single string.
 * Every helper in the anonymous namespace appends to that string through Line, so the order of
 * calls in FormatCollectionDetails is the order of the printed lines. The sync and input trigger
 * settings come first. Then come the date, the serial number, the mode, the offset, the resolution
 * and the channel, followed by the times and the stop reason. The three parameters follow, and the
 * rates and integral count close the block, written with FormatShortExponent.
 */
#include "collection_details.h"

#include <cstdarg>
#include <cstdio>
#include <ctime>

#include "model_records.h"
#include "shorten_exponent.h"

namespace {

// One printf-formatted line with its "\n".
void Line(std::string& text, const char* format, ...) {
    // vsnprintf cuts a formatted line longer than 255 characters and always terminates the buffer,
    // so text never takes bytes from beyond it.
    char buffer[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof(buffer), format, args);
    va_end(args);
    text += buffer;
    text += '\n';
}

void TriggerLines(std::string& text, const InputChannelSettings& input, const char* prefix,
                  bool sync) {
    // Only the CFD and edge-trigger modes add lines; any other trigger mode adds nothing for this
    // input.
    if (input.trigMode == TRGMODE_CFD) {
        Line(text, "%s CFD Zero Cross = %1d mV", prefix, input.cfdZeroCross);
        Line(text, "%s CFD Level = %1d mV", prefix, input.cfdLevel);
    } else if (input.trigMode == TRGMODE_ETR) {
        Line(text, sync ? "%s Tigger Edge = %1d" : "%s Trigger Edge = %1d", prefix, input.trigEdge);
        Line(text, "%s Trigger Level = %1d mV", prefix, input.trigLevel);
    }
}

void DateLine(std::string& text, uint32_t timeOfRecording) {
    // A zero time of recording leaves out the date line. A failed local-time conversion or a
    // result too long for the buffer also leaves it out.
    if (timeOfRecording == 0) return;
    const std::time_t when = static_cast<std::time_t>(timeOfRecording);
    std::tm local{};
#ifdef _WIN32
    // localtime_s reports success with 0 and localtime_r with a non-null pointer; either failure
    // drops the line.
    if (localtime_s(&local, &when) != 0) return;
#else
    if (localtime_r(&when, &local) == nullptr) return;
#endif
    char buffer[128];
    // %x and %X give the date and time in the form of the current C locale.
    if (std::strftime(buffer, sizeof(buffer), "Date = %x  %X", &local) == 0) return;
    Line(text, "%s", buffer);
}

void ModeLines(std::string& text, int mode, int subMode) {
    struct Named {
        int subMode;
        const char* text;
    };
    static const char* const kModes[] = {"Interactive", "Continuous", "T2", "T3"};
    // Each mode row holds up to four (subMode, name) pairs, padded with {-1, nullptr} entries that
    // the null check below skips. For example, mode 2 with sub-mode 3 prints "Submode = T2
    // Imaging", while sub-mode 1 has no entry there and prints as a number.
    static const Named kSubModes[4][4] = {
        {{0, "Oscilloscope"}, {1, "Integration"}, {2, "TRES"}, {3, "SEQ"}},
        {{0, "Internal Clk."}, {1, "External Clk."}, {-1, nullptr}, {-1, nullptr}},
        {{0, "T2 Timed"}, {3, "T2 Imaging"}, {-1, nullptr}, {-1, nullptr}},
        {{0, "T3 Timed"}, {3, "T3 Imaging"}, {-1, nullptr}, {-1, nullptr}},
    };
    // A mode outside 0..kMeasModeT3 prints both values as numbers and never reaches the table
    // lookups below.
    if (mode < 0 || mode > kMeasModeT3) {
        Line(text, "Measurement Mode = %1d", mode);
        Line(text, "Submode = %1d", subMode);
        return;
    }
    Line(text, "Measurement Mode = %s", kModes[mode]);
    for (const Named& named : kSubModes[mode]) {
        if (named.text != nullptr && named.subMode == subMode) {
            Line(text, "Submode = %s", named.text);
            return;
        }
    }
    // A sub-mode with no name in its mode's row prints as a number; in continuous mode the format
    // has two spaces after "=".
    Line(text, mode == kMeasModeContinuous ? "Submode =  %1d" : "Submode = %1d", subMode);
}

// Returns the whole line for a known stop reason, or nullptr so the caller prints the number
// itself; 3 and -3 share one text.
const char* StopReasonLine(int reason) {
    switch (reason) {
        case 0:
            return "Stop Reason = Time over";
        case 1:
            return "Stop Reason = User stop";
        case 2:
            return "Stop Reason = Overflow";
        case -1:
            return "Stop Reason = Unset error";
        case -2:
            return "Stop Reason = Fifo overrun";
        case -4:
            return "Stop Reason = API ret error";
        case -5:
            return "Stop Reason = File I/O error";
        case -6:
            return "Stop Reason = Out of memory";
        case -7:
            return "Stop Reason = Power down";
        case -8:
            return "Stop Reason = SYSERROR";
        case -9:
            return "Stop Reason = Data xfer fail";
        case -10:
            return "Stop Reason = Slow storage";
        case -11:
            return "Stop Reason = Invalid Data";
        case -12:
            return "Stop Reason = Reference clock lost";
        case -13:
            return "Stop Reason = Sync signal lost";
        case 3:
        case -3:
            return "Stop Reason = Stop on error";
        default:
            return nullptr;
    }
}

// Each pass clears the lowest set bit (mask & (mask - 1)), so the loop runs once per set bit:
// 0b1011 takes three passes and gives 3.
int CountSetBits(uint64_t mask) {
    int n = 0;
    for (; mask != 0; mask &= mask - 1) ++n;
    return n;
}

void TimesAndStopReason(std::string& text, const CurveRecord& r) {
    // With continuous mode and an external clock, all three lines read "n.a." and the stored times
    // are not printed.
    if (r.mode == kMeasModeContinuous && r.subMode == kSubModeExternalClock) {
        Line(text, "Acquisition Time = n.a.");
        Line(text, "Stop After = n.a.");
        Line(text, "Stop Reason = n.a.");
        return;
    }
    // The times are divided by 1000 and printed in seconds with three decimals: 1500 prints "1.500
    // s".
    Line(text, "Acquisition Time = %4.3f s", r.acquisitionTime / 1000.0);
    Line(text, "Stop After = %4.3f s", r.stopAfter / 1000.0);
    if (const char* line = StopReasonLine(r.stopReason)) {
        Line(text, "%s", line);
    } else {
        Line(text, "Stop Reason = %1d", r.stopReason);
    }
}

}  // namespace

std::string FormatCollectionDetails(const CurveRecord& r) {
    std::string text;
    const SyncSettings& sync = r.hardware.sync;
    // A divider of 1 prints "None" instead of the number.
    if (sync.divider == 1) {
        Line(text, "Sync Divider: None");
    } else {
        Line(text, "Sync Divider: %1d", sync.divider);
    }
    TriggerLines(text, sync.input, "Sync", true);
    // One hysteresis setting serves both the sync and the input lines: non-zero prints 35 mV, zero
    // prints 3 mV.
    const char* hysteresis = r.hardware.inputHysteresis != 0 ? "35" : "3";
    Line(text, "Sync Input Hysteresis = %s mV", hysteresis);
    Line(text, "Sync Offset = %1d ps", sync.input.offset);
    TriggerLines(text, r.channel, "Input", false);
    Line(text, "Input Hysteresis = %s mV", hysteresis);
    Line(text, "Input Offset = %1d ps", r.channel.offset);
    DateLine(text, r.timeOfRecording);
    // %07d pads the serial number with leading zeros to seven digits, so 1234 prints as 0001234.
    Line(text, "Hardware S/N = %07d", r.hardware.serialNumber);
    ModeLines(text, r.mode, r.subMode);
    Line(text, "Offset = %1d ns", r.offset);
    Line(text, "Resolution = %1.0f ps", r.resolution);
    // The channel index is 0-based, hence the + 1. The total is the number of bits set in the
    // enable mask, so index 1 with mask 0b111 prints "2 of 3".
    Line(text, "Input Channel = %1d of %1d", r.channelIndex + 1,
         CountSetBits(r.hardware.inputEnableMask));
    TimesAndStopReason(text, r);
    // The TRES sub-mode labels the first parameter as a wavelength and prints two decimals; every
    // other sub-mode prints all three parameters with three decimals.
    if (r.subMode == kSubModeTres) {
        Line(text, "Wavelength = %6.2f nm", r.parameterValues[0]);
        Line(text, "Parameter 2 = %5.2f", r.parameterValues[1]);
        Line(text, "Parameter 3 = %5.2f", r.parameterValues[2]);
    } else {
        Line(text, "Parameter 1 = %5.3f", r.parameterValues[0]);
        Line(text, "Parameter 2 = %5.3f", r.parameterValues[1]);
        Line(text, "Parameter 3 = %5.3f", r.parameterValues[2]);
    }
    // These lines are joined with + rather than written through Line, because FormatShortExponent
    // returns a std::string.
    text += "Sync Rate = " + FormatShortExponent(r.syncRate) + " /s\n";
    text += "Input Rate = " + FormatShortExponent(r.inputRate) + " /s\n";
    text += "Histog. Rate = " + FormatShortExponent(r.histCountRate) + " /s\n";
    text += "Integ. Count = " + FormatShortExponent(static_cast<double>(r.integralCount)) + "\n";
    return text;
}
