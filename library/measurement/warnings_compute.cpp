// ComputeWarnings: the rate warnings worked out from the kept rates and settings.

#include <cmath>

#include "atomic_word.h"
#include "device_record.h"
#include "meas_internal.h"
#include "ts770lib.h"

namespace {

constexpr double kSyncLimit = 81000000.0;
constexpr double kRateLimitUsb3 = 85000000.0;
constexpr double kRateLimitUsb2 = 9000000.0;
constexpr double kT3SpanBins = 32768.0;

// R is the sync rate and D the divider, at least 1. `res` is one bin in seconds, and `span` is the
// covered time in seconds. `limit` is the USB-dependent rate limit, and r holds the per-channel
// rates.
struct Inputs {
    double R, D, res, span, offset, limit;
    int mode, n;
    double r[MAXINPCHAN];
};

// The sync tests of histogramming and T3 mode. `strictTooHigh`: T3's R / D above the
// limit instead of at least.
uint32_t SyncWarnings(const Inputs& in, bool strictTooHigh) {
    // The negated test also catches negative and NaN rates, returning this single warning and
    // skipping all other sync tests.
    if (!(in.R > 0)) return WARNING_SYNC_RATE_ZERO;
    uint32_t w = 0;
    const double perDiv = in.R / in.D;
    const double T = 1.0 / in.R;
    if (in.R < 100) w |= WARNING_SYNC_RATE_VERY_LOW;
    if (strictTooHigh ? perDiv > kSyncLimit : perDiv >= kSyncLimit) w |= WARNING_SYNC_RATE_TOO_HIGH;
    // T is the sync period in seconds; a period longer than the covered span leaves part of each
    // period unseen.
    if (T > in.span) w |= WARNING_TIME_SPAN_TOO_SMALL;
    if (in.offset > 0 && in.span > T) w |= WARNING_OFFSET_UNNECESSARY;
    if (perDiv >= kSyncLimit && in.D < 8) w |= WARNING_DIVIDER_TOO_SMALL;
    if (in.R < kSyncLimit && in.D > 1) w |= WARNING_DIVIDER_GREATER_ONE;
    return w;
}

// Channel tests of histogramming and T3 mode; `sum` receives the rate sum.
uint32_t ChannelWarnings(const Inputs& in, double* sum) {
    *sum = 0;
    if (in.n <= 0) return WARNING_INPT_RATE_ZERO;
    uint32_t w = 0;
    for (int i = 0; i < in.n; ++i) {
        *sum += in.r[i];
        // An input above 5 % of the sync rate sets the ratio warning; with R 0 this test is
        // skipped.
        if (in.R != 0 && in.r[i] / in.R > 0.05) w |= WARNING_INPT_RATE_RATIO;
    }
    if (*sum == 0) w |= WARNING_INPT_RATE_ZERO;
    return w;
}

uint32_t T2Warnings(const Inputs& in) {
    uint32_t w = 0;
    // T2 compares the divided sync rate with the USB-dependent limit rather than kSyncLimit, using
    // a strict test.
    if (in.R / in.D > in.limit) w |= WARNING_SYNC_RATE_TOO_HIGH;
    if (in.D > 1) w |= WARNING_DIVIDER_GREATER_ONE;
    double sum = 0;
    for (int i = 0; i < in.n; ++i) sum += in.r[i];
    if (in.n <= 0 || sum == 0) w |= WARNING_INPT_RATE_ZERO;
    if (sum > in.limit) w |= WARNING_INPT_RATE_TOO_HIGH;
    return w;
}

}  // namespace

void ComputeWarnings(int devidx) {
    StateBlock& s = g_devices[devidx].state;
    Inputs in{};
    in.R = s.syncRate;
    // A divider of 0 or below is taken as 1, so R / D never divides by zero.
    in.D = s.syncDivider > 0 ? s.syncDivider : 1;
    // fs / 1000 gives ps, 2^binning gives the bin width and 1e-12 converts to seconds. E.g. 25000
    // fs with binning 2 gives 100 ps, which is 1e-10 s.
    in.res = s.baseResolutionFs / 1000.0 * std::ldexp(1.0, s.binning) * 1e-12;
    in.offset = s.offsetNs;
    in.limit = s.usb3 ? kRateLimitUsb3 : kRateLimitUsb2;
    in.mode = s.mode;
    // n is capped at MAXINPCHAN so the rate loops stay inside r[].
    in.n = s.inputChannels < MAXINPCHAN ? s.inputChannels : MAXINPCHAN;
    for (int i = 0; i < MAXINPCHAN; ++i) in.r[i] = s.channelRates[i];

    uint32_t w = s.usb3 ? 0 : WARNING_USB20_SPEED_ONLY;
    double sum = 0;
    if (s.mode == MODE_HIST) {
        in.span = s.histLen * in.res;
        w |= SyncWarnings(in, false) | ChannelWarnings(in, &sum);
    } else if (s.mode == MODE_T3) {
        // T3 covers a fixed 32768 bins instead of the histogram length.
        in.span = kT3SpanBins * in.res;
        w |= SyncWarnings(in, true) | ChannelWarnings(in, &sum);
        if (sum > in.limit) w |= WARNING_INPT_RATE_TOO_HIGH;
    } else if (s.mode == MODE_T2) {
        w |= T2Warnings(in);
    }
    // Bits are only ORed in atomically; this function clears no earlier warning.
    AtomicOrWord(&s.warnings, w);
}
