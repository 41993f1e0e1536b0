#pragma once
// Histogramming the records of a T3 time-tagged file on load: one histogram per
// input channel over a chosen range of records, with the first and last event
// times that give each curve's count rate. Pure and portable: the reader supplies
// the file, the range and the count buffers. Also the record range the user
// picks, and the spin-button steps of that choice.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>

constexpr int kT3MaxChannels = 2;

struct T3HistogramSetup {
    int channels = 0;                       // 1..kT3MaxChannels
    uint32_t* counts[kT3MaxChannels] = {};  // 32,768 bins each (the dtime range)
};

// Running state over the records; times are kept as (sync count, dtime) so they
// never overflow, whatever the length of the file.
struct T3HistogramState {
    uint64_t overflowBase = 0;  // sync periods added by overflow records
    int64_t integral[kT3MaxChannels] = {};
    bool haveFirst = false;
    uint64_t firstSync = 0, lastSync = 0;
    uint32_t firstDtime = 0, lastDtime = 0;
};

enum class T3Status { Ok, SeekFailed, ShortRead, IllegalChannel, Cancelled };

// Told how many of the range's records are done (of total) as the histogramming goes
// on; false stops it with Cancelled.
using T3Progress = std::function<bool(uint64_t done, uint64_t total)>;

// Sorts n records into the setup's histograms (bins saturate at 0xFFFFFFFF). A
// normal record whose channel is at or above the channel count stops with
// IllegalChannel.
T3Status HistogramT3Records(const uint32_t* records, size_t n, const T3HistogramSetup& setup,
                            T3HistogramState& state);

// Histograms records from..to (inclusive, 0-based) of the file whose records begin
// at headerLength; progress (when set) hears of every piece read.
T3Status HistogramT3File(std::FILE* file, int64_t headerLength, uint64_t from, uint64_t to,
                         const T3HistogramSetup& setup, T3HistogramState& state,
                         const T3Progress& progress = {});

// The time of the last of the first n records of the file whose records begin at
// headerLength, in sync periods from the file's first record (the overflows of all
// records added): the length of a recording whose results were never written. False
// when a record could not be read.
bool T3FileEndSyncs(std::FILE* file, int64_t headerLength, uint64_t n, uint64_t& syncs);

// Counts per second of a channel over the span of the counted events: integral x
// 1e12 / (last - first) in ps, floored and capped at INT32_MAX. 0 when the span
// is 0 or the sync rate is not positive.
int T3CountRate(const T3HistogramState& state, int channel, double resolutionPs, double syncRate);

// The record range: From and To are record numbers, the range From..To inclusive.
struct T3Range {
    double records = 0;
    double from = 0;
    double to = 0;
};
// The dialog's start: From 0, To the last record (0 for an empty file).
T3Range T3RangeDefaults(double records);
// True when 0 <= From <= records - 1 and From <= To <= records - 1 (an empty file
// allows only 0..0).
bool T3RangeIsValid(const T3Range& range);

// One step of a spin button: the new value and whether the step hit a limit.
struct T3SpinStep {
    double value;
    bool beep;
};
T3SpinStep T3SpinFrom(const T3Range& range, int delta);
T3SpinStep T3SpinTo(const T3Range& range, int delta);
