// The filtered TTTR dialog's library calls on the program's current instrument.
#include "filter_device_api.h"
#include "process_globals.h"
#include "ts770lib.h"

namespace ts770 {
namespace {

// The index is read at every call, so each library call goes to whichever instrument is current at
// that moment. It is an atomic load, so it may be read from any thread.
int Dev() {
    return CurrentDeviceIndex.load();
}

// Each method passes its arguments to the matching TS770_ function, together with the current
// device index, and returns that function's code unchanged.
class LibraryFilterDeviceApi final : public FilterDeviceApi {
  public:
    int SetEventFilterParams(int timeRangePs, int matchCount, int inverse) override {
        return TS770_SetEventFilterParams(Dev(), timeRangePs, matchCount, inverse);
    }
    int SetEventFilterChannels(int useMask, int passMask) override {
        return TS770_SetEventFilterChannels(Dev(), useMask, passMask);
    }
    int EnableEventFilter(int enable) override { return TS770_EnableEventFilter(Dev(), enable); }
    int SetFilterTestMode(int on) override { return TS770_SetFilterTestMode(Dev(), on); }
    int GetFilterInputRates(int* syncRate, int* channelRates) override {
        return TS770_GetFilterInputRates(Dev(), syncRate, channelRates);
    }
    int GetFilterOutputRates(int* syncRate, int* channelRates) override {
        return TS770_GetFilterOutputRates(Dev(), syncRate, channelRates);
    }
    int StartMeas(int acquisitionMs) override { return TS770_StartMeas(Dev(), acquisitionMs); }
    int StopMeas() override { return TS770_StopMeas(Dev()); }
};

}  // namespace

// A single static instance serves the whole process, constructed on the first call.
FilterDeviceApi& ProgramFilterDeviceApi() {
    static LibraryFilterDeviceApi api;
    return api;
}

}  // namespace ts770
