/*
 * Computes the texts, limits and file names shown by the continuous-mode set-up and run dialogs,
 * from plain values rather than from windows. The set-up values live in ContModeSetup, which the
 * step and file functions change in place. The run texts are built from times and from error and
 * state codes. The preparation and the thread procedure at the end only pass the model's
 * continuous-mode state through.
 */
#include "cont_mode_values.h"

#include <cmath>
#include <cstdio>

#include "histogram.h"

const char kContModeNoChannelsText[] =
    "The current time axis setting contains no histogram cannels!\nCancel continuous mode and "
    "review your time axis settings.";
const char kContThreadExitTimeoutText[] = "MM1 Thread Exit Timeout";

namespace {

std::string Int(int value) {
    char text[32];
    std::snprintf(text, sizeof text, "%d", value);
    return text;
}

}  // namespace

std::string ContSeconds(double seconds) {
    char text[64];
    std::snprintf(text, sizeof text, "%7.3f", seconds);
    return text;
}

// Rounds up to whole seconds and clamps to 0..1e9. For example, 3661.2 s becomes 3662, shown as
// "01:01:02". NaN and negative values show "00:00:00".
std::string ContTimeSpan(double seconds) {
    double whole = std::ceil(seconds);
    if (!(whole > 0)) whole = 0;
    if (whole > 1e9) whole = 1e9;
    const long long s = static_cast<long long>(whole);
    char text[48];
    std::snprintf(text, sizeof text, "%02lld:%02lld:%02lld", s / 3600, s / 60 % 60, s % 60);
    return text;
}

// A bank is 32 blocks: 0.1 s per block gives "  3.200" per bank, and ten banks total " 32.000".
// The channel count is inclusive, so channels 0 to 3 give 4.
ContModeTexts ContModeDisplay(const ContModeSetup& setup) {
    ContModeTexts t;
    t.histFrom = Int(setup.histFrom);
    t.histTo = Int(setup.histTo);
    t.channels = Int(setup.lastChannel - setup.firstChannel + 1);
    if (setup.externalClock) {
        t.timePerBank = t.totalTime = "n.a.";
        t.timePerBlockEditable = false;
    } else {
        const double perBank = setup.timePerBlock * 32.0;
        t.timePerBank = ContSeconds(perBank);
        t.totalTime = ContSeconds(setup.numBanks * perBank);
    }
    return t;
}

bool StepTimePerBlock(ContModeSetup& setup, int step) {
    // The step is in milliseconds: 0.1 s plus 5 steps is 0.105 s.
    float value = setup.timePerBlock + static_cast<float>(step) / 1000.0f;
    bool limit = false;
    if (value > 1.0f) value = 1.0f, limit = true;
    if (value < 0.001f) value = 0.001f, limit = true;
    setup.timePerBlock = value;
    return limit;
}

bool StepBanks(ContModeSetup& setup, int step) {
    // The sum is taken in 64 bits, so a large step cannot wrap before the clamp to 1..65,535.
    long long value = static_cast<long long>(setup.numBanks) + step;
    bool limit = false;
    if (value > 65535) value = 65535, limit = true;
    if (value < 1) value = 1, limit = true;
    setup.numBanks = static_cast<int>(value);
    return limit;
}

void ContModeDefaultFile(ContModeSetup& setup) {
    setup.title = "default.slc";
    // The backslash separator yields a Windows-style path.
    setup.path = setup.folder + "\\" + setup.title;
}

std::string ContModeFileLabel(const std::string& path) {
    if (path.size() <= 32) return path;
    // For example, a 40-character path shows its first 3 characters, " ... " and its last 25,
    // which is 33 characters in all.
    return path.substr(0, 3) + " ... " + path.substr(path.size() - 25);
}

void ContModeChosenFile(ContModeSetup& setup, const std::string& path, const std::string& title) {
    setup.path = path;
    setup.title = title;
    const size_t n = title.size();
    // This tests for ".slc" four characters before the end, so the check only matches a title
    // ending in ".slc" twice. In that case "a.slc.slc" becomes "a.slc", and the path loses its
    // last 4 characters too.
    if (n >= 8 && title.compare(n - 8, 4, ".slc") == 0) {
        setup.title = title.substr(0, n - 4);
        if (setup.path.size() >= 4) setup.path.resize(setup.path.size() - 4);
    }
}

std::string ContModeLogPath(const std::string& path) {
    if (path.empty()) return path;
    std::string log = path;
    // For example, "data.slc" becomes "data.sll". An empty path is returned as it is.
    log.back() = 'l';
    return log;
}

std::string ContModeAccept(const ContModeSetup& setup) {
    if (setup.lastChannel < setup.firstChannel) return kContModeNoChannelsText;
    return "";
}

std::string ContLostBlocks(int lost) {
    // Any count above 254 shows the same ">255" text.
    if (lost > 254) return ">255";
    return Int(lost);
}

std::string ContRunErrorMessage(int error, int state) {
    switch (error) {
        case 1:
            return "Error writing to data file!\nDrive full?";
        case 2:
            return "Timeout in continuous mode.";
        case 3:
            return "Error setting/starting continuous mode.";
        default:
            break;
    }
    // Codes without a fixed text show both numbers, such as "Error 5 state 2".
    char text[64];
    std::snprintf(text, sizeof text, "Error %1d state %1d", error, state);
    return text;
}

std::string ContRunStatus(int error, int state) {
    switch (error) {
        case 0:
            return "done";
        case 1:
            return "Error writing to data file. Stopped";
        case 2:
            return "Timeout in continuous mode. Stopped";
        default:
            break;
    }
    char text[64];
    std::snprintf(text, sizeof text, "Error %1d state %1d", error, state);
    return text;
}

// Returns 1 without touching the model.
int PrepareContinuousRun(CHistogram&) {
    return 1;
}

void ContModeWorker(int, int, int, int) {}

// Reads the continuous-mode state that the model holds and passes it to the worker; the run state
// is an atomic load.
int ContModeThread(CHistogram& model) {
    const ContModeState& c = model.m_cont;
    ContModeWorker(c.timePerBlock, c.numBanks, c.runState.load(), c.banksDone);
    return 0;
}
