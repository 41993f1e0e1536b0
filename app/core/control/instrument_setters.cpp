// The model's instrument settings: trigger, offset and dead time per channel, the
// acquisition settings, the trigger output, the time-tagged set-up and the
// application of all settings after a reset or a file load.
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "control_access.h"
#include "process_globals.h"
#include "settings_table.h"

using control::UsableApi;

namespace {

// Dead time sent for an extended dead time switched off, ps.
constexpr int kDeadTimeOffPs = 800;

// Shown by ApplySettingsToHardware when the model text kept from before the identity read differs
// from the instrument's.
const char* const kOtherModelText =
    "The settings in this file are from a different hardware model than the one you are "
    "currently using. Some settings from the file are missing or cannot be "
    "applied.\nPlease check your settings before starting new measurements.";
// Shown instead when the model matches but the kept channel count is positive and below the
// instrument's count.
const char* const kFewerChannelsText =
    "The settings in this file are from hardware with fewer channels than that you are "
    "currently using. Some settings cannot be updated from the file.\nPlease check your "
    "settings before starting new measurements.";

// Channel 0 goes to the sync calls and channel n to input n - 1. The trigger mode is sent first,
// and a failure ends there. Level and zero cross, or level and edge, follow only for CFD or edge
// mode; any other mode sends the mode alone. The result is the first nonzero code, or 0.
int SendTrigger(InstrumentApi& api, int channel, const InputChannelSettings& s) {
    if (channel == 0) {
        if (int rc = api.SetSyncTrgMode(s.trigMode)) return rc;
        if (s.trigMode == TRGMODE_CFD) return api.SetSyncCFD(s.cfdLevel, s.cfdZeroCross);
        if (s.trigMode == TRGMODE_ETR) return api.SetSyncEdgeTrg(s.trigLevel, s.trigEdge);
        return 0;
    }
    const int input = channel - 1;
    if (int rc = api.SetInputTrgMode(input, s.trigMode)) return rc;
    if (s.trigMode == TRGMODE_CFD) return api.SetInputCFD(input, s.cfdLevel, s.cfdZeroCross);
    if (s.trigMode == TRGMODE_ETR) return api.SetInputEdgeTrg(input, s.trigLevel, s.trigEdge);
    return 0;
}

// Dead time d ns as the library takes it: on with d x 1000 ps, or off with 800 ps.
void DeadTimeArguments(int deadTimeNs, int* on, int* picoseconds) {
    if (deadTimeNs == 0) {
        *on = 0;
        *picoseconds = kDeadTimeOffPs;
        return;
    }
    *on = 1;
    // The multiplication is done in 64 bits so that large values cannot wrap. For example, 100 ns
    // gives 100000 ps, while 3000000 ns gives 3e9, which is held at INT_MAX.
    const int64_t ps = static_cast<int64_t>(deadTimeNs) * 1000;
    *picoseconds = static_cast<int>(ps > INT_MAX ? INT_MAX : (ps < INT_MIN ? INT_MIN : ps));
}

// A failed read yields 0 rather than an error code, so callers store 0 as the resolution.
double ResolutionOrZero(InstrumentApi& api) {
    double resolution = 0;
    return api.GetResolution(&resolution) == 0 ? resolution : 0.0;
}

}  // namespace

// If there is no usable instrument or no model channel for this index, the method returns 0, so
// ApplyAllChannels goes on to the next channel.
int CHistogram::ApplyTriggerSettings(int channel) {
    InstrumentApi* api = UsableApi(*this);
    InputChannelSettings* s = ModelChannel(*this, channel);
    if (api == nullptr || s == nullptr) return 0;
    return SendTrigger(*api, channel, *s);
}

int CHistogram::ApplyChannelOffset(int channel) {
    InstrumentApi* api = UsableApi(*this);
    InputChannelSettings* s = ModelChannel(*this, channel);
    if (api == nullptr || s == nullptr) return 0;
    if (channel == 0) return api->SetSyncChannelOffset(s->offset);
    return api->SetInputChannelOffset(channel - 1, s->offset);
}

int CHistogram::ApplyDeadTime(int channel) {
    InstrumentApi* api = UsableApi(*this);
    InputChannelSettings* s = ModelChannel(*this, channel);
    if (api == nullptr || s == nullptr) return 0;
    // Without the programmable dead-time feature, the stored value is reset to 0 and nothing is
    // sent.
    if ((m_instrument.features & FEATURE_PROG_TD) == 0) {
        s->deadTime = 0;
        return 0;
    }
    int on = 0;
    int ps = 0;
    DeadTimeArguments(s->deadTime, &on, &ps);
    if (channel == 0) return api->SetSyncDeadTime(on, ps);
    return api->SetInputDeadTime(channel - 1, on, ps);
}

// Trigger, offset and dead time of channels 0 .. number of input channels; the first
// failing code or 0.
static int ApplyAllChannels(CHistogram& model) {
    // The count is capped at kModelInputChannels. The loop is inclusive because channel 0 is the
    // sync, so 4 inputs give channels 0 to 4, which is five passes.
    const int last = model.m_instrument.numInputChannels < kModelInputChannels
                         ? model.m_instrument.numInputChannels
                         : kModelInputChannels;
    for (int channel = 0; channel <= last; ++channel) {
        // For each channel the order is trigger, then offset, then dead time. The first failure
        // stops the loop, and later settings and channels are not sent.
        if (int rc = model.ApplyTriggerSettings(channel)) return rc;
        if (int rc = model.ApplyChannelOffset(channel)) return rc;
        if (int rc = model.ApplyDeadTime(channel)) return rc;
    }
    return 0;
}

// Every channel, then binning and offset (not in T2, which has no histogram), then the
// resolution they give; a failure is reported and false returned.
static bool ApplyChannelsAndBinning(CHistogram& model, InstrumentApi& api, int mode) {
    int rc = ApplyAllChannels(model);
    // In T2 only the channels are sent. Otherwise binning is sent first, and the offset only if
    // binning returned 0.
    if (rc == 0 && mode != MODE_T2) {
        rc = api.SetBinning(model.m_meas.binning);
        if (rc == 0) rc = api.SetOffset(model.m_meas.offset);
    }
    if (rc != 0) {
        model.ReportApiError(rc);
        return false;
    }
    // The resolution is read only after every setting was accepted, so it matches the binning just
    // sent.
    model.m_meas.resolution = ResolutionOrZero(api);
    return true;
}

void CHistogram::ApplyInputSettings(int mode) {
    InstrumentApi* api = UsableApi(*this);
    if (api == nullptr) return;
    // The success flag is dropped, because any failure was already reported inside.
    ApplyChannelsAndBinning(*this, *api, mode);
}

void CHistogram::ApplySyncDivider() {
    if (InstrumentApi* api = UsableApi(*this)) ReportApiError(api->SetSyncDiv(m_hw.sync.divider));
}

void CHistogram::ApplyInputHysteresis() {
    InstrumentApi* api = UsableApi(*this);
    if (api == nullptr || (m_instrument.features & FEATURE_PROG_HYST) == 0) return;
    ReportApiError(api->SetInputHysteresis(m_hw.inputHysteresis));
}

void CHistogram::ApplyBinningAndOffset() {
    InstrumentApi* api = UsableApi(*this);
    if (api == nullptr) return;
    // The steps run in order: binning, offset, the resulting resolution, then clearing the
    // histogram memory. Each step runs only if the one before returned 0, and the final code is
    // reported.
    int rc = api->SetBinning(m_meas.binning);
    if (rc == 0) rc = api->SetOffset(m_meas.offset);
    if (rc == 0) {
        m_meas.resolution = ResolutionOrZero(*api);
        rc = api->ClearHistMem();
    }
    ReportApiError(rc);
}

void CHistogram::ClearHistogramMemory() {
    if (InstrumentApi* api = UsableApi(*this)) ReportApiError(api->ClearHistMem());
}

void CHistogram::ClearBeforeStart() {
    // A new run: no block holds counts of it yet.
    for (int& marked : m_blockHasRunData) marked = 0;
    // The run marks are cleared first, then the instrument's histogram memory.
    ClearHistogramMemory();
}

void CHistogram::ApplyStopOverflow() {
    if (InstrumentApi* api = UsableApi(*this)) {
        // The flag is passed as 1 or 0, together with the stored stop count.
        ReportApiError(api->SetStopOverflow(m_meas.stopOnOverflow ? 1 : 0, m_meas.stopCount));
    }
}

void CHistogram::UpdateTriggerOutput() {
    UpdateTriggerOutputFor(control::Host(*this).ViewRunning());
}

void CHistogram::UpdateTriggerOutputFor(int running) {
    InstrumentApi* api = UsableApi(*this);
    if (api == nullptr) return;
    // The output is on when trigOutAlways is set, or when trigOutWhileMeasuring is set and a
    // measurement is running; otherwise it is switched off.
    if (m_instrument.trigOutAlways || (m_instrument.trigOutWhileMeasuring && running)) {
        // The library counts the period in 100 ns; the output is on only when accepted.
        const int rc = api->SetTriggerOutput(m_hw.triggerOutputPeriod / 100);
        // A stored period of 1000 sends 10, and 150 sends 1 because the integer division
        // truncates.
        m_hw.triggerOutputOn = rc == 0 ? 1 : 0;
    } else {
        // The switch-off result is not checked; the on flag is cleared either way.
        api->SetTriggerOutput(0);
        m_hw.triggerOutputOn = 0;
    }
}

int CHistogram::SetupTTTRMode(int mode) {
    // The mode is stored before the instrument check, so it is kept even when no instrument is
    // usable.
    m_tttr.mode = mode;
    m_profile.tttrMeasMode = mode;
    InstrumentApi* api = UsableApi(*this);
    if (api == nullptr) return 0;
    // Only T2 and T3 re-initialize the instrument, using the stored reference clock source. A
    // failed initialize is reported and its code returned.
    if (mode == MODE_T2 || mode == MODE_T3) {
        if (int rc = api->Initialize(mode, m_instrument.refClockSource)) {
            ReportApiError(rc);
            return rc;
        }
    }
    // A channel or binning failure is reported inside and ends the method here with 0. The sync
    // divider is sent only after the channels and binning succeed.
    if (!ApplyChannelsAndBinning(*this, *api, mode)) return 0;
    ReportApiError(api->SetSyncDiv(m_hw.sync.divider));
    return 0;
}

// Identity of the instrument into the HardwareSettings; the first failing code or 0.
static int ReadIdentity(CHistogram& model, InstrumentApi& api) {
    HardwareSettings& hw = model.m_hw;
    // Each buffer is one byte longer than its fixed field and starts zeroed, so the text stays
    // terminated even when the library fills the whole field.
    char modelText[sizeof hw.model + 1] = {};
    char partno[sizeof hw.partNumber + 1] = {};
    char version[sizeof hw.version + 1] = {};
    api.GetHardwareInfo(modelText, partno, version);  // result not checked
    CopyFixedText(hw.model, modelText);
    CopyFixedText(hw.partNumber, partno);
    CopyFixedText(hw.version, version);

    char serial[9] = {};  // 8 bytes from the library, always terminated here
    if (int rc = api.GetSerialNumber(serial)) return rc;
    // The serial is parsed as decimal; text with no leading digits gives 0.
    hw.serialNumber = static_cast<int>(std::strtol(serial, nullptr, 10));

    int channels = 0;
    if (int rc = api.GetNumOfInputChannels(&channels)) return rc;
    if (channels > kModelInputChannels) channels = kModelInputChannels;
    if (channels < 0) channels = 0;
    model.m_instrument.numInputChannels = channels;
    hw.numInputChannels = channels;
    // The mask has one bit per input; for example, 4 channels give 0b1111, which is 15.
    hw.inputEnableMask = (uint64_t{1} << channels) - 1;

    int features = 0;
    // A failed feature read is not treated as an error. The features become 0, so every
    // feature-gated setting is skipped.
    if (api.GetFeatures(&features) != 0) features = 0;
    model.m_instrument.features = features;
    hw.features = features;
    hw.refClockSource = model.m_instrument.refClockSource;
    hw.externalDevices = 0;
    int markers = 0;
    for (int i = 0; i < kMarkers; ++i) {
        // Bit i holds marker i's edge and bit 8 + i holds its enable, using the low bit only.
        // Marker 0 with edge 1 and enable 1 gives 0x101.
        markers |= (model.m_profile.tttrMarkerEdge[i] & 1) << i;
        markers |= (model.m_profile.tttrMarkerEnable[i] & 1) << (8 + i);
    }
    hw.markerSettings = markers;
    return 0;
}

// Channels, resolution table, binning and offset; the first failing code or 0.
static int SendAcquisitionSettings(CHistogram& model, InstrumentApi& api) {
    if (int rc = ApplyAllChannels(model)) return rc;
    double base = 0;
    int steps = 0;
    if (int rc = api.GetBaseResolution(&base, &steps)) return rc;
    if (steps < 1) steps = 1;
    if (steps > kResolutionSteps) steps = kResolutionSteps;
    model.m_hw.baseResolution = base;
    model.m_instrument.numBinningSteps = steps;
    // Every table entry is filled, doubling at each step: a base of 5 gives 5, 10, 20, 40, and so
    // on, whatever step count was reported.
    for (int k = 0; k < kResolutionSteps; ++k) {
        model.m_instrument.resolutionTable[k] = base * static_cast<double>(1u << k);
    }
    // Binning is held to the range 0 to steps - 1; with 8 steps, a stored 9 becomes 7.
    if (model.m_meas.binning > steps - 1) model.m_meas.binning = steps - 1;
    if (model.m_meas.binning < 0) model.m_meas.binning = 0;
    if (int rc = api.SetBinning(model.m_meas.binning)) return rc;
    model.m_meas.resolution = ResolutionOrZero(api);
    return api.SetOffset(model.m_meas.offset);
}

void CHistogram::ApplySettingsToHardware() {
    InstrumentApi* api = UsableApi(*this);
    if (api == nullptr) return;
    // The previous model text and channel count are saved before ReadIdentity overwrites them.
    char keptModel[sizeof m_hw.model + 1] = {};
    std::memcpy(keptModel, m_hw.model, sizeof m_hw.model);
    const int keptChannels = m_hw.numInputChannels;

    if (int rc = ReadIdentity(*this, *api)) {
        ReportApiError(rc);
        return;
    }
    // An empty saved model text means no model was known before, so no message is shown.
    if (keptModel[0] != '\0') {
        if (DeviceModelText != keptModel) {
            control::Host(*this).ShowMessage(kOtherModelText);
        } else if (keptChannels > 0 && keptChannels < m_instrument.numInputChannels) {
            control::Host(*this).ShowMessage(kFewerChannelsText);
        }
    }
    // Hysteresis, divider and acquisition settings are each reported on their own, and a failure
    // in one does not stop the next from being sent.
    if (m_instrument.features & FEATURE_PROG_HYST) {
        ReportApiError(api->SetInputHysteresis(m_hw.inputHysteresis));
    }
    ReportApiError(api->SetSyncDiv(m_hw.sync.divider));
    ReportApiError(SendAcquisitionSettings(*this, *api));
}
