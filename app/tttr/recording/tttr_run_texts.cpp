/*
 * Builds the window-free pieces of the time-tagged dialogs: the next numbered title, the recording
 * path, the shortened file label, the read-out texts, the run's mean rates and the wait for the
 * recorder's threads. RunRateMeans keeps its sums between ticks and writes the means into the
 * shared TTTRRunState, so Reset has to run at START before the first Sample of a run.
 */
#include "tttr_run_texts.h"

#include <cinttypes>
#include <cstdio>

#include "model_records.h"
#include "shorten_exponent.h"
#include "tttr_recorder.h"
#include "tttr_run_state.h"

const char kMaxNumberAppendixText[] = "Max. number appendix _999 exceeded.";
const char kThreadExitTimeoutText[] = "T3R Thread Exit Timeout";

namespace {
bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}
}  // namespace

bool NextNumberedTitle(const std::string& title, std::string* numbered) {
    std::string base = title;
    int number = 0;
    const size_t n = title.size();
    if (n >= 4 && title[n - 4] == '_' && IsDigit(title[n - 3]) && IsDigit(title[n - 2]) &&
        IsDigit(title[n - 1])) {
        // The three digits plus one: "data_041" gives 42 with base "data", and "data_999" gives
        // 1000, which is refused below.
        number = (title[n - 3] - '0') * 100 + (title[n - 2] - '0') * 10 + (title[n - 1] - '0') + 1;
        base = title.substr(0, n - 4);
    }
    // Only a parsed _999 reaches 1000; a title without the suffix keeps number 0 and its whole
    // text as base, so it gets "_000".
    if (number > 999) return false;
    // With number at most 999, "_%03d" needs 4 characters plus the terminator, so 8 bytes hold it.
    char suffix[8];
    std::snprintf(suffix, sizeof suffix, "_%03d", number);
    *numbered = base + suffix;
    return true;
}

std::string RecordingPath(const std::string& folder, const std::string& title,
                          const std::string& extension) {
    const bool endsInSeparator =
        !folder.empty() && (folder.back() == '\\' || folder.back() == kRecordingPathSeparator);
    const std::string separator = endsInSeparator ? "" : std::string(1, kRecordingPathSeparator);
    return folder + separator + title + "." + extension;
}

std::string FileNameLabelText(const std::string& path, size_t keep, size_t tail) {
    if (path.size() <= keep) return path;
    // Example with the defaults: a 40-character path shows its characters 0..2, " ... " and its
    // last 20, 28 characters in all.
    return path.substr(0, 3) + " ... " + path.substr(path.size() - tail);
}

std::string RecordCountText(uint64_t records) {
    char text[64];
    // Ten digits are shown in full; 12,345,678,901 becomes "1.235e+10" before ShortenExponent
    // works on it.
    if (records <= 9999999999ull) {
        std::snprintf(text, sizeof text, "%" PRIu64, records);
    } else {
        std::snprintf(text, sizeof text, "%4.3e", static_cast<double>(records));
        ShortenExponent(text);
    }
    return text;
}

std::string ElapsedRunText(int64_t seconds) {
    if (seconds < 0) seconds = 0;
    char text[48];
    // Hours are not wrapped: 3725 s gives "1:02:05\n" and 90000 s gives "25:00:00\n".
    std::snprintf(text, sizeof text, "%1d:%02d:%02d\n", static_cast<int>(seconds / 3600),
                  static_cast<int>(seconds / 60 % 60), static_cast<int>(seconds % 60));
    return text;
}

void RunRateMeans::Reset(TTTRRunState& run) {
    *this = RunRateMeans{};
    run.meanSyncRate = 0;
    for (auto& mean : run.meanChannelRates) mean = 0;
}

int RunRateMeans::Sample(TTTRRunState& run, int channels, int* shownChannels) {
    // Ticks before the first record are shown but not averaged, so the zeros of a starting run do
    // not pull the means down.
    const bool counted = run.recordCount.load() != 0;
    int sync = run.syncRate.load();
    if (sync < 0) sync = 0;
    if (counted) {
        m_syncSum += sync;
        ++m_syncCount;
    }
    // Example: counted sync samples of 1000 and 3000 give a mean of 2000.
    if (m_syncCount != 0) run.meanSyncRate = m_syncSum / m_syncCount;
    // The channel count is clamped to 0..kModelInputChannels, so the sums stay in bounds;
    // shownChannels must hold that many entries.
    const int n =
        channels < 0 ? 0 : (channels > kModelInputChannels ? kModelInputChannels : channels);
    for (int i = 0; i < n; ++i) {
        int rate = run.channelRates[i].load();
        if (rate < 0) rate = 0;
        if (counted) {
            m_channelSums[i] += rate;
            ++m_channelCounts[i];
        }
        if (m_channelCounts[i] != 0)
            run.meanChannelRates[i] = m_channelSums[i] / m_channelCounts[i];
        shownChannels[i] = rate;
    }
    return sync;
}

void WaitRecorderExit(TTTRRecorder* recorder, const std::function<void()>& pump,
                      const std::function<void()>& notice, std::chrono::milliseconds step,
                      int looksBeforeNotice) {
    if (recorder == nullptr) return;
    int looks = 0;
    // Each look blocks up to step; with the defaults the 100th failed look, about 20 s in, runs
    // notice once, since looks only grows past it. A null notice or pump is skipped.
    while (!recorder->WaitEnded(step)) {
        if (++looks == looksBeforeNotice && notice) notice();
        if (pump) pump();
    }
}
