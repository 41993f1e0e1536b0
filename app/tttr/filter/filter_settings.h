// The event filter as the filtered TTTR dialog holds it, and the conversions between the
// dialog's nanoseconds and the instrument's picoseconds.
#pragma once

#include <cstdint>

namespace ts770 {

constexpr int kFilterTimeRangeMaxPs = 160000;
constexpr int kFilterMatchCountMin = 1;
constexpr int kFilterMatchCountMax = 6;
// Bit 8 of a use or pass mask stands for the sync input (T2 only).
constexpr int kFilterSyncBit = 0x100;
// The dialog offers boxes for the first two input channels.
constexpr int kFilterBoxChannels = 2;

// The dialog's controls: the boxes and the two edits.
struct FilterForm {
    float timeRangeNs = 0.0f;
    int matchCount = 1;
    bool inverse = false;
    bool enable = false;
    bool syncUse = false;
    bool syncPass = false;
    bool chanUse[kFilterBoxChannels] = {false, false};
    bool chanPass[kFilterBoxChannels] = {false, false};
};

// The filter settings kept by the measurement model (live and profile copy alike).
struct FilterModelSettings {
    std::uint64_t chanUseBits = 0;
    std::uint64_t chanPassBits = 0;
    int syncUse = 0;
    int syncPass = 0;
    int inverse = 0;
    int enable = 0;
    int timeRangePs = 0;
    int matchCount = 1;
};

// Nanoseconds to whole picoseconds, rounded to the nearest (4.1 ns is 4100 ps, although
// 4.1f x 1000 lies just below 4100) and kept within 0..160,000.
int FilterTimeRangePs(float ns);

// The library's masks from the boxes; the sync bit only in T2.
int FilterUseMask(const FilterForm& form, bool t2);
int FilterPassMask(const FilterForm& form, bool t2);

// Spin steps: one nanosecond per step within 0..160 ns, and the match count within 1..6;
// *beep is set when the value hit a limit.
float FilterTimeRangeSpin(float ns, int delta, bool* beep);
int FilterMatchCountSpin(int count, int delta, bool* beep);

}  // namespace ts770
