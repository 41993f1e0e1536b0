#pragma once
// The values and texts of the continuous-mode dialogs (set-up and run) without their
// windows, with the preparation and thread procedure of a continuous run. Nothing in
// the program opens these dialogs or starts the thread; the pieces keep their form.

#include <string>

class CHistogram;

// The set-up dialog's values.
struct ContModeSetup {
    float timePerBlock = 0.1f;  // s, 0.001 to 1
    int numBanks = 1;           // 1 to 65,535
    int histFrom = 0;           // ns
    int histTo = 0;             // ns
    int firstChannel = 0;
    int lastChannel = 0;
    bool externalClock = false;
    std::string title = "default.slc";
    std::string folder;
    std::string path;
};

// The read-outs of the set-up dialog.
struct ContModeTexts {
    std::string histFrom, histTo, channels;
    std::string timePerBank, totalTime;  // "n.a." with the external clock
    bool timePerBlockEditable = true;
};
ContModeTexts ContModeDisplay(const ContModeSetup& setup);

// The spin steps: time per block + step / 1000 s and banks + step, clamped to their
// ranges; true when a limit was hit (the dialog beeps).
bool StepTimePerBlock(ContModeSetup& setup, int step);
bool StepBanks(ContModeSetup& setup, int step);

// Opening: the title "default.slc" in the folder; the label text of the path (first 3
// characters, " ... " and the last 25 beyond 32).
void ContModeDefaultFile(ContModeSetup& setup);
std::string ContModeFileLabel(const std::string& path);
// A file chosen with "Change": path and title; a doubled ".slc" is cut off both.
void ContModeChosenFile(ContModeSetup& setup, const std::string& path, const std::string& title);
// The log file beside the data file: its last character replaced by 'l'.
std::string ContModeLogPath(const std::string& path);

// OK's first check: "" when the values may be taken, else the message to show (no
// histogram channel in the time axis). The dialog then opens the data file and its log.
std::string ContModeAccept(const ContModeSetup& setup);
extern const char kContModeNoChannelsText[];

// The run dialog's texts.
std::string ContSeconds(double seconds);                // "%7.3f"
std::string ContTimeSpan(double seconds);               // rounded up, "%H:%M:%S"
std::string ContLostBlocks(int lost);                   // "%1d", ">255" above 254
std::string ContRunErrorMessage(int error, int state);  // the box of a failed run
std::string ContRunStatus(int error, int state);        // the status line at the end
extern const char kContThreadExitTimeoutText[];

// Preparation (always succeeds) and the thread procedure of a continuous run.
int PrepareContinuousRun(CHistogram& model);
int ContModeThread(CHistogram& model);
void ContModeWorker(int timePerBlock, int numBanks, int runState, int banksDone);
