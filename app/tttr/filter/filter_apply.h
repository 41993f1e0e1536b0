// Sending the dialog's filter settings to the instrument, only what changed since the
// last time: the values last sent are remembered for the whole process, because the
// instrument keeps its filter settings when the dialog closes (the dialog only switches
// the filter off then, and notes that here).
#pragma once

#include <string>

#include "filter_settings.h"

namespace ts770 {

// The three library calls that set the filter; each returns 0 or a negative error code.
class FilterLibrary {
  public:
    virtual ~FilterLibrary() = default;
    virtual int SetEventFilterParams(int timeRangePs, int matchCount, int inverse) = 0;
    virtual int SetEventFilterChannels(int useMask, int passMask) = 0;
    virtual int EnableEventFilter(int enable) = 0;
};

struct FilterLastSent {
    int timeRangePs = 0;
    int matchCount = 0;
    int inverse = 0;
    int useMask = 0;
    int passMask = 0;
    int enable = 0;
};

// The process-wide memory of what was last sent (user-interface thread only).
FilterLastSent& ProcessFilterLastSent();

struct FilterApplyResult {
    int ok = 1;              // 1, or 0 when a call failed (nothing after it was sent)
    int error = 0;           // the failing call's error code
    std::string failedCall;  // its name, such as "TS770_SetEventFilterChannels"
    int commandsSent = 0;    // calls made, for the caller's log and the tests
};

// Sends what differs from *lastSent (everything while *firstApply is set) and, when all
// succeeded, clears *firstApply and writes *model. In T3 the sync settings of *model are
// kept, since the dialog shows no sync boxes there.
FilterApplyResult ApplyFilterSettings(FilterLibrary& library, const FilterForm& form, bool t2,
                                      int* firstApply, FilterLastSent* lastSent,
                                      FilterModelSettings* model);

}  // namespace ts770
