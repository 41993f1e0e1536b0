// The instrument's tags of every file, the display settings and in-place patches.
#include "hardware_tags.h"

#include <vector>

#include "channel_tag_rows.h"
#include "file_pos.h"
#include "file_tag_writer.h"
#include "histogram.h"
#include "measurement_files.h"

namespace {

// Writes one input's trigger and dead-time tags and its enable flag. The flag is bit i of
// inputEnableMask, so a mask of 0b101 writes 1 for inputs 0 and 2 and 0 for input 1.
void WriteChannelTags(FileTagWriter& w, const CHistogram& m, int i) {
    const InputChannelSettings& c = m.m_inputs[i];
    WriteTriggerTags(w, kInputTagRows, c, i);
    w.Value(TAGROW_HWInpChan_Enabled, static_cast<double>((m.m_hw.inputEnableMask >> i) & 1u), i);
    WriteDeadTimeTag(w, kInputTagRows, c, i);
}

// The channels the model describes: never more than it holds settings for.
int StoredChannels(const CHistogram& m) {
    // Clamps the count to 0..kModelInputChannels so the channel loop never runs past m_inputs. A
    // negative count writes no channel tags at all.
    if (m.m_instrument.numInputChannels < 0) return 0;
    return m.m_instrument.numInputChannels > kModelInputChannels ? kModelInputChannels
                                                                 : m.m_instrument.numInputChannels;
}

}  // namespace

// Sixteen bytes hold any int in decimal: at most 11 characters including the sign, plus the NUL.
std::string SerialText(int serial) {
    char text[16];
    std::snprintf(text, sizeof text, "%d", serial);
    return text;
}

// On a little-endian host the array is already in file order and goes out in one fwrite. Otherwise
// each count is split lowest byte first, so 0x01020304 is written as 04 03 02 01.
bool WriteCountsLE(std::FILE* file, const uint32_t* counts, size_t n) {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    return std::fwrite(counts, 4, n, file) == n;
#else
    std::vector<uint8_t> bytes(n * 4);
    for (size_t i = 0; i < n; ++i) {
        for (int b = 0; b < 4; ++b) bytes[i * 4 + b] = static_cast<uint8_t>(counts[i] >> (8 * b));
    }
    return std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
#endif
}

// Rewrites a tag at a remembered offset through Value, so it must encode to the same size as the
// tag written there before. A failed seek counts like a failed write: it records TFF_ERR_WRITE and
// stops every later call.
bool FileTagWriter::Patch(int64_t position, int row, double value, int32_t index) {
    if (!m_ok) return false;
    if (position < 0 || !FileSeek64(m_file, position)) {
        m_ok = false;
        m_lastResult = TFF_ERR_WRITE;
        return false;
    }
    return Value(row, value, index);
}

void WriteDisplayTags(FileTagWriter& w, const CHistogram& m) {
    w.Value(TAGROW_CurSWSetting_DispLog, m.m_display.countAxisLog);
    w.Value(TAGROW_CurSWSetting_DispAxisTimeFrom, m.m_display.timeAxisFrom);
    w.Value(TAGROW_CurSWSetting_DispAxisTimeTo, m.m_display.timeAxisTo);
    w.Value(TAGROW_CurSWSetting_DispAxisCountFrom, m.m_display.countAxisFrom);
    w.Value(TAGROW_CurSWSetting_DispAxisCountTo, m.m_display.countAxisTo);
    // The trace count is always written as kDisplayTraces. Each trace's mapping and visibility
    // then follow, with the trace number as the tag index.
    w.Value(TAGROW_CurSWSetting_DispCurves, kDisplayTraces);
    for (int i = 0; i < kDisplayTraces; ++i) {
        w.Value(TAGROW_CurSWSetting_DispCurve_MapTo, m.m_display.traceMap[i].block, i);
        w.Value(TAGROW_CurSWSetting_DispCurve_Show, m.m_display.traceMap[i].shown, i);
    }
}

bool WriteHardwareTags(CHistogram& model, std::FILE* file) {
    const ModelServices& services = model.Services();
    // The refresh runs before hw is read, and only with active hardware and an installed service.
    // Whatever it changes is therefore what gets written.
    if (model.m_instrument.hardwareActive && services.refreshHardwareIdentity) {
        services.refreshHardwareIdentity(model);
    }
    FileTagWriter w(file);
    const HardwareSettings& hw = model.m_hw;
    w.Text(TAGROW_HW_Type, FieldText(hw.model).c_str());
    w.Text(TAGROW_HW_PartNo, FieldText(hw.partNumber).c_str());
    w.Text(TAGROW_HW_Version, FieldText(hw.version).c_str());
    w.Text(TAGROW_HW_SerialNo_Ansi, SerialText(hw.serialNumber).c_str());
    w.Value(TAGROW_HW_Features, hw.features);
    // The model keeps picoseconds and nanoseconds, while the file stores seconds. A base
    // resolution of 5 is written as 5e-12, and a trigger period of 100 as 1e-7.
    w.Value(TAGROW_HW_BaseResolution, hw.baseResolution * 1e-12);
    const int channels = StoredChannels(model);
    w.Value(TAGROW_HW_InpChannels, channels);
    // Both rows receive the same refClockSource value.
    w.Value(TAGROW_HW_ExternalRefClock, model.m_instrument.refClockSource);
    w.Value(TAGROW_HW_RefClockSource, model.m_instrument.refClockSource);
    w.Value(TAGROW_HW_ExternalDevices, hw.externalDevices);
    w.Value(TAGROW_HWTriggerOut_Period, hw.triggerOutputPeriod * 1e-9);
    w.Value(TAGROW_HWTriggerOut_On, hw.triggerOutputOn);
    w.Value(TAGROW_HW_InputHysteresis, hw.inputHysteresis);
    w.Value(TAGROW_HWSync_Divider, hw.sync.divider);
    WriteTriggerTags(w, kSyncTagRows, hw.sync.input, -1);
    WriteDeadTimeTag(w, kSyncTagRows, hw.sync.input, -1);
    for (int i = 0; i < channels; ++i) WriteChannelTags(w, model, i);
    w.Value(TAGROW_MeasDesc_Resolution, model.m_meas.resolution * 1e-12);
    // After a failure every further call writes nothing, so this single ok() tells whether all the
    // tags were written.
    return w.ok();
}
