#pragma once
// What the time-tagged dialogs show and compute without a window: the numbered file
// title, the file name label, the read-out texts, the run's mean rates and the wait
// for the run's threads.

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

#include "model_records.h"

struct TTTRRunState;
class TTTRRecorder;

// The refusal of a title that already carries _999.
extern const char kMaxNumberAppendixText[];

// The next numbered title: a title ending in "_" and exactly three digits counts on
// (data_041 -> data_042), any other gets "_000" (data_12 -> data_12_000, x_1a2 ->
// x_1a2_000). False for _999, which has no successor.
bool NextNumberedTitle(const std::string& title, std::string* numbered);
// The folder separator of recording paths: the backslash of the Windows program; '/'
// in the native builds.
#ifdef _WIN32
constexpr char kRecordingPathSeparator = '\\';
#else
constexpr char kRecordingPathSeparator = '/';
#endif

// folder + separator + title + "." + extension; no second separator after a folder that
// ends in one (a drive's root, "C:\\"), which would show in the path and its label.
std::string RecordingPath(const std::string& folder, const std::string& title,
                          const std::string& extension);
// The file name label: the path, or beyond keep characters its first 3, " ... " and
// its last tail characters (32 and 20 for the time-tagged dialogs).
std::string FileNameLabelText(const std::string& path, size_t keep = 32, size_t tail = 20);
// Records read: the number up to 9,999,999,999, above it "%4.3e" shortened.
std::string RecordCountText(uint64_t records);
// Elapsed run time "h:mm:ss\n".
std::string ElapsedRunText(int64_t seconds);

// The run's mean rates: sampled at every timer tick of a run that has seen records,
// cleared at START, so a run never writes another run's means.
class RunRateMeans {
  public:
    // Clears the sums and the run's means.
    void Reset(TTTRRunState& run);
    // One tick: the model's rates (negative read as 0) are shown; counted into the
    // means only once the run has records. Returns the sync rate shown; channel
    // rates go to shownChannels[0..channels-1].
    int Sample(TTTRRunState& run, int channels, int* shownChannels);

  private:
    double m_syncSum = 0;
    int m_syncCount = 0;
    double m_channelSums[kModelInputChannels] = {};
    int m_channelCounts[kModelInputChannels] = {};
};

// Waits for the run's threads without giving up: pump runs between looks 200 ms
// apart (the caller's messages); after 20 s notice runs once ("T3R Thread Exit
// Timeout") and the wait goes on.
void WaitRecorderExit(TTTRRecorder* recorder, const std::function<void()>& pump,
                      const std::function<void()>& notice,
                      std::chrono::milliseconds step = std::chrono::milliseconds(200),
                      int looksBeforeNotice = 100);
extern const char kThreadExitTimeoutText[];
