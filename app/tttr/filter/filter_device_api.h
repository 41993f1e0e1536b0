// The library calls of the filtered TTTR dialog: the three filter settings (through
// FilterLibrary) and the filter test, which runs a measurement with the instrument's
// filter counters instead of a recording.
#pragma once

#include "filter_apply.h"

namespace ts770 {

class FilterDeviceApi : public FilterLibrary {
  public:
    virtual int SetFilterTestMode(int on) = 0;
    // Sync rate and the rates of the input channels (room for 8) before and after the
    // filter.
    virtual int GetFilterInputRates(int* syncRate, int* channelRates) = 0;
    virtual int GetFilterOutputRates(int* syncRate, int* channelRates) = 0;
    virtual int StartMeas(int acquisitionMs) = 0;
    virtual int StopMeas() = 0;
};

// The program's implementation: the TS770_ calls on the current instrument.
FilterDeviceApi& ProgramFilterDeviceApi();

// A filter test's total: the sync rate (T2 only) plus the rates of the existing inputs.
long long FilterTestTotal(int syncRate, const int* channelRates, int inputChannels, bool t2);

}  // namespace ts770
