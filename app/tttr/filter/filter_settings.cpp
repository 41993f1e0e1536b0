/*
 * Converts between the dialog's form and the instrument's units. Nanoseconds become whole clamped
 * picoseconds, and the boxes become bit masks. The spin steps are clamped to their ranges.
 */
#include "filter_settings.h"

#include <cmath>

#include "filter_device_api.h"

namespace ts770 {
namespace {

// For example, with chanUse {true, false} and sync ticked, the mask is 0x101 in T2 and 0x001 in
// T3.
int BoxMask(const bool (&boxes)[kFilterBoxChannels], bool sync, bool t2) {
    int mask = 0;
    for (int i = 0; i < kFilterBoxChannels; ++i)
        if (boxes[i]) mask |= 1 << i;
    if (t2 && sync) mask |= kFilterSyncBit;
    return mask;
}

}  // namespace

int FilterTimeRangePs(float ns) {
    const double ps = std::round(static_cast<double>(ns) * 1000.0);
    // The negated comparison also catches negative input. Large input clamps: 200 ns is 200000 ps
    // and becomes 160000.
    if (!(ps > 0.0)) return 0;  // also NaN
    if (ps > kFilterTimeRangeMaxPs) return kFilterTimeRangeMaxPs;
    return static_cast<int>(ps);
}

int FilterUseMask(const FilterForm& form, bool t2) {
    return BoxMask(form.chanUse, form.syncUse, t2);
}

int FilterPassMask(const FilterForm& form, bool t2) {
    return BoxMask(form.chanPass, form.syncPass, t2);
}

// The step works on the rounded picoseconds, in 64 bits so a large delta cannot overflow. For
// example, 159.5 ns plus one step gives 160500 ps, which clamps to 160 ns with a beep.
float FilterTimeRangeSpin(float ns, int delta, bool* beep) {
    *beep = false;
    const long long ps = static_cast<long long>(delta) * 1000 + FilterTimeRangePs(ns);
    if (ps > kFilterTimeRangeMaxPs) {
        *beep = true;
        return kFilterTimeRangeMaxPs / 1000.0f;
    }
    if (ps < 0) {
        *beep = true;
        return 0.0f;
    }
    return static_cast<float>(ps) / 1000.0f;
}

// For example, a count of 6 plus 1 gives 7, which returns 6 with a beep.
int FilterMatchCountSpin(int count, int delta, bool* beep) {
    *beep = false;
    const long long next = static_cast<long long>(count) + delta;
    if (next > kFilterMatchCountMax) {
        *beep = true;
        return kFilterMatchCountMax;
    }
    if (next < kFilterMatchCountMin) {
        *beep = true;
        return kFilterMatchCountMin;
    }
    return static_cast<int>(next);
}

// At most eight channel rates are added, matching the room for 8 in the rate arrays. The sync rate
// counts only in T2, and the sum is taken in 64 bits.
long long FilterTestTotal(int syncRate, const int* channelRates, int inputChannels, bool t2) {
    long long total = t2 ? syncRate : 0;
    for (int i = 0; i < inputChannels && i < 8; ++i) total += channelRates[i];
    return total;
}

}  // namespace ts770
