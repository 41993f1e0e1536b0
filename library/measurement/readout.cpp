// Read-out of the host histograms, the resolution, the sync period and the count rates.

#include <algorithm>
#include <cmath>
#include <cstring>

#include "device_record.h"
#include "frame.h"
#include "meas_internal.h"
#include "registers.h"
#include "ts770lib.h"

namespace {

// Clamps the record's channel count to 0..MAXINPCHAN, so every index and loop bound derived from
// it stays within MAXINPCHAN even when inputChannels is out of range.
int ChannelCount(const DeviceRecord& rec) {
    return std::min(std::max(rec.state.inputChannels, 0), MAXINPCHAN);
}

// Reads (channels + 1) rate words under the acquisition lock and keeps them x 10.
int ReadRates(ApiCall& call) {
    DeviceRecord& rec = call.Record();
    const int n = ChannelCount(rec);
    if (int rc = call.TakeAcqLock()) return rc;
    // Word 0 is the sync rate and words 1..n are the channel rates, so two channels give (2 + 1) x
    // 4 = 12 bytes.
    const uint16_t bytes = static_cast<uint16_t>((n + 1) * 4);
    if (int rc = RegRead(call.DeviceIndex(), reg::kRates, rec.regs.rates, bytes)) {
        return call.Fail(rc);
    }
    // The lock is dropped before the scaling, which touches only the record. Each raw word is
    // multiplied by 10 in unsigned arithmetic and then cast to int32_t.
    call.ReleaseAcq();
    rec.state.syncRate = static_cast<int32_t>(rec.regs.rates[0] * 10u);
    for (int i = 0; i < n; ++i) {
        rec.state.channelRates[i] = static_cast<int32_t>(rec.regs.rates[i + 1] * 10u);
    }
    return 0;
}

}  // namespace

int TS770_GetHistogram(int devidx, unsigned int* chcount, int channel) {
    if (!ValidDeviceIndex(devidx)) return TS770_ERROR_INVALID_ARGUMENT_1;
    ApiCall call(devidx, "TS770_GetHistogram");
    if (channel < 0) return call.Fail(TS770_ERROR_INVALID_ARGUMENT_3);
    if (int rc = call.Enter()) return rc;
    DeviceRecord& rec = call.Record();
    if (rec.state.mode != MODE_HIST) return call.Fail(TS770_ERROR_INVALID_MODE);
    if (channel >= ChannelCount(rec)) return call.Fail(TS770_ERROR_INVALID_ARGUMENT_3);
    // histLen is clamped to 0..MAXHISTLEN. The output must have room for len counts of 4 bytes
    // each, which is checked before the lock is taken.
    const size_t len = static_cast<size_t>(std::min(std::max(rec.state.histLen, 0), MAXHISTLEN));
    if (int rc = call.CheckOutput(chcount, len * 4, 2)) return rc;
    if (int rc = call.TakeAcqLock()) return rc;
    // The histogramming thread also bins under the acquisition lock, once per round, so the counts
    // are never copied in the middle of a round.
    std::memcpy(chcount, rec.histogram[channel], len * 4);
    return TS770_ERROR_NONE;
}

int TS770_GetAllHistograms(int devidx, unsigned int* chcount) {
    if (!ValidDeviceIndex(devidx)) return TS770_ERROR_INVALID_ARGUMENT_1;
    ApiCall call(devidx, "TS770_GetAllHistograms");
    if (int rc = call.Enter()) return rc;
    DeviceRecord& rec = call.Record();
    if (rec.state.mode != MODE_HIST) return call.Fail(TS770_ERROR_INVALID_MODE);
    const size_t len = static_cast<size_t>(std::min(std::max(rec.state.histLen, 0), MAXHISTLEN));
    const int n = ChannelCount(rec);
    if (int rc = call.CheckOutput(chcount, len * static_cast<size_t>(n) * 4, 2)) return rc;
    if (int rc = call.TakeAcqLock()) return rc;
    // Channels are packed one after another, len counts apart. With len 1024 and two channels the
    // buffer holds 2048 counts, and channel 1 starts at chcount + 1024.
    for (int i = 0; i < n; ++i) std::memcpy(chcount + i * len, rec.histogram[i], len * 4);
    return TS770_ERROR_NONE;
}

int TS770_GetResolution(int devidx, double* resolution) {
    if (!ValidDeviceIndex(devidx)) return TS770_ERROR_INVALID_ARGUMENT_1;
    ApiCall call(devidx, "TS770_GetResolution");
    if (int rc = call.CheckOutput(resolution, sizeof(double), 2)) return rc;
    if (int rc = call.Enter()) return rc;
    const StateBlock& s = call.Record().state;
    if (!(s.baseResolutionFs > 0)) return call.Fail(TS770_ERROR_INVALID_RDATA);
    const double basePs = s.baseResolutionFs / 1000.0;
    *resolution = s.mode == MODE_T2 ? basePs : std::ldexp(basePs, s.binning);
    return TS770_ERROR_NONE;
}

int TS770_GetSyncPeriod(int devidx, double* period) {
    if (!ValidDeviceIndex(devidx)) return TS770_ERROR_INVALID_ARGUMENT_1;
    ApiCall call(devidx, "TS770_GetSyncPeriod");
    if (int rc = call.CheckOutput(period, sizeof(double), 2)) return rc;
    if (int rc = call.Enter()) return rc;
    if (int rc = call.TakeAcqLock()) return rc;
    DeviceRecord& rec = call.Record();
    if (int rc = RegRead(devidx, reg::kSyncPeriod, &rec.regs.syncPeriod, 8)) return call.Fail(rc);
    const StateBlock& s = rec.state;
    // A divider of 0 or less counts as 1. Example: baseResolutionFs 5000, register value 20000 and
    // divider 1 give 5000e-15 x 20000 = 1e-7 s.
    const double divider = s.syncDivider > 0 ? s.syncDivider : 1;
    *period = s.baseResolutionFs * 1e-15 * static_cast<double>(rec.regs.syncPeriod) / divider;
    return TS770_ERROR_NONE;
}

int TS770_GetSyncRate(int devidx, int* syncrate) {
    if (!ValidDeviceIndex(devidx)) return TS770_ERROR_INVALID_ARGUMENT_1;
    ApiCall call(devidx, "TS770_GetSyncRate");
    if (int rc = call.CheckOutput(syncrate, sizeof(int), 2)) return rc;
    if (int rc = call.Enter()) return rc;
    if (int rc = call.TakeAcqLock()) return rc;
    DeviceRecord& rec = call.Record();
    // Only the first rate word, the sync rate, is read (4 bytes). The kept channel rates are left
    // as they were.
    if (int rc = RegRead(devidx, reg::kRates, rec.regs.rates, 4)) return call.Fail(rc);
    rec.state.syncRate = static_cast<int32_t>(rec.regs.rates[0] * 10u);
    *syncrate = rec.state.syncRate;
    return TS770_ERROR_NONE;
}

int TS770_GetCountRate(int devidx, int channel, int* cntrate) {
    if (!ValidDeviceIndex(devidx)) return TS770_ERROR_INVALID_ARGUMENT_1;
    ApiCall call(devidx, "TS770_GetCountRate");
    if (channel < 0) return call.Fail(TS770_ERROR_INVALID_ARGUMENT_2);
    if (int rc = call.CheckOutput(cntrate, sizeof(int), 3)) return rc;
    if (int rc = call.Enter()) return rc;
    // The channel bound comes from the record, so it is checked after Enter. The rates are then
    // read fresh, and ComputeWarnings ORs any rate warnings into the accumulator afterwards.
    if (channel >= ChannelCount(call.Record())) return call.Fail(TS770_ERROR_INVALID_ARGUMENT_2);
    if (int rc = ReadRates(call)) return rc;
    *cntrate = call.Record().state.channelRates[channel];
    ComputeWarnings(devidx);
    return TS770_ERROR_NONE;
}

int TS770_GetAllCountRates(int devidx, int* syncrate, int* cntrates) {
    if (!ValidDeviceIndex(devidx)) return TS770_ERROR_INVALID_ARGUMENT_1;
    ApiCall call(devidx, "TS770_GetAllCountRates");
    if (int rc = call.CheckOutput(syncrate, sizeof(int), 2)) return rc;
    // Before the guard words: room for one channel, which every instrument has. The
    // channel count itself is read only under the API lock, which a concurrent
    // TS770_Initialize holds while it sets it; the room for all channels is checked then.
    if (int rc = call.CheckOutput(cntrates, sizeof(int), 3)) return rc;
    if (int rc = call.Enter()) return rc;
    // A channel count of 0 is taken as 1, to match the one-channel room checked before the guard
    // words.
    const size_t channels = static_cast<size_t>(std::max(ChannelCount(call.Record()), 1));
    if (int rc = call.CheckOutput(cntrates, sizeof(int) * channels, 3)) return rc;
    if (int rc = ReadRates(call)) return rc;
    const StateBlock& s = call.Record().state;
    *syncrate = s.syncRate;
    // The loop bound is ChannelCount again, read after ReadRates. With a count of 0 nothing is
    // copied into cntrates.
    for (int i = 0; i < ChannelCount(call.Record()); ++i) cntrates[i] = s.channelRates[i];
    ComputeWarnings(devidx);
    return TS770_ERROR_NONE;
}
