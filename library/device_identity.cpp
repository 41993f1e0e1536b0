// Who the instrument is: hardware info (with the access-code query of the hardware-info
// word), serial number, features, base resolution, input channels, module version codes,
// and the firmware and gateware version text of the program's information text.

#include <cstdio>
#include <cstring>

#include "device_record.h"
#include "flash_records.h"
#include "frame.h"
#include "os.h"
#include "product_ids.h"
#include "ts770lib.h"
#include "version_text.h"

namespace {

// Sizes of the caller's three buffers; each buffer is checked as writable for its whole size
// before anything is written.
constexpr int kModelBytes = 24;
constexpr int kPartNoBytes = 8;
constexpr int kVersionBytes = 8;
using product::kSerialBytes;

// A partno buffer holding these bytes on entry asks for the hardware-info word.
constexpr uint8_t kAccessCode[kPartNoBytes] = {0x2D, 0x7C, 0xE2, 0x80, 0xA0, 0x25, 0x7E, 0x00};

// Writes `text` zero-padded over the whole field (cut to leave the terminating zero).
void PutField(char* field, int size, const char* text) {
    // Example: size 8 and "?.?" give the three characters followed by five zeros, while a
    // 30-character text in 24 bytes keeps 23 characters and the zero.
    std::memset(field, 0, static_cast<size_t>(size));
    const size_t n = std::strlen(text);
    std::memcpy(field, text, n < static_cast<size_t>(size) ? n : static_cast<size_t>(size - 1));
}

}  // namespace

int TS770_GetHardwareInfo(int devidx, char* model, char* partno, char* version) {
    if (!ValidDeviceIndex(devidx)) return TS770_ERROR_INVALID_ARGUMENT_1;
    ApiCall call(devidx, "TS770_GetHardwareInfo");
    if (int rc = call.CheckOutput(model, kModelBytes, 2)) return rc;
    if (int rc = call.CheckOutput(partno, kPartNoBytes, 3)) return rc;
    if (int rc = call.CheckOutput(version, kVersionBytes, 4)) return rc;
    if (int rc = call.Enter()) return rc;
    const DeviceRecord& rec = call.Record();
    // Must run before partno is overwritten below, otherwise the request carried in the buffer
    // would be lost.
    const bool accessCode = std::memcmp(partno, kAccessCode, kPartNoBytes) == 0;
    // When the stored model text is not the product's, all three outputs get placeholders and the
    // call fails.
    if (std::memcmp(rec.hwInfo + kHwInfoModel, product::kModelText, product::kModelTextLength) !=
        0) {
        PutField(model, kModelBytes, "?");
        PutField(partno, kPartNoBytes, "?.?");
        PutField(version, kVersionBytes, "?.?");
        return call.Fail(TS770_ERROR_INVALID_RDATA);
    }
    PutField(model, kModelBytes, product::kModelText);
    // The eight stored bytes are copied as they are; no terminator is added here.
    std::memcpy(partno, rec.hwInfo + kHwInfoPartNumber, kPartNoBytes);
    // A stored hardware version of 3 gives "3.0"; snprintf cuts the text to fit 8 bytes with its
    // zero.
    std::snprintf(version, kVersionBytes, "%1u.0",
                  static_cast<unsigned>(rec.kind0[0][kKind0HwVersion]));
    // With the access code, the stored word is returned in place of the no-error code.
    // Initialisation clears this word when it starts and sets it only once every step has passed.
    if (accessCode) return static_cast<int>(rec.state.hwInfoWord);
    return TS770_ERROR_NONE;
}

int TS770_GetSerialNumber(int devidx, char* serial) {
    if (!ValidDeviceIndex(devidx)) return TS770_ERROR_INVALID_ARGUMENT_1;
    ApiCall call(devidx, "TS770_GetSerialNumber");
    if (int rc = call.CheckOutput(serial, kSerialBytes, 2)) return rc;
    // The init check is skipped here so that an uninitialised device gets the placeholder digits
    // together with the error, not a bare refusal.
    if (int rc = call.Enter(ApiCall::kSkipInitCheck)) return rc;
    if (call.Record().initialised != 1) {
        std::memcpy(serial, "0000000", kSerialBytes);
        return call.Fail(TS770_ERROR_NOT_INITIALIZED);
    }
    std::memcpy(serial, SerialText(call.Record()), kSerialBytes);
    // Forcing the last byte to zero keeps the result terminated even when the stored serial fills
    // all its bytes.
    serial[kSerialBytes - 1] = '\0';
    return TS770_ERROR_NONE;
}

int TS770_GetFeatures(int devidx, int* features) {
    if (!ValidDeviceIndex(devidx)) return TS770_ERROR_INVALID_ARGUMENT_1;
    ApiCall call(devidx, "TS770_GetFeatures");
    if (int rc = call.CheckOutput(features, sizeof(int), 2)) return rc;
    // This function's own order: lock and is-open before the guards.
    if (int rc = call.TakeApiLock()) return rc;
    if (int rc = call.CheckOpen()) return rc;
    if (int rc = call.CheckGuards()) return rc;
    if (int rc = call.CheckInitialised()) return rc;
    const StateBlock& s = call.Record().state;
    // Three feature bits are set every time; the other three follow the flags that initialisation
    // sets once the records pass.
    int word = FEATURE_TTTR | FEATURE_MARKERS | FEATURE_INPT_MODE;
    if (s.progDeadTime) word |= FEATURE_PROG_TD;
    if (s.progHysteresis) word |= FEATURE_PROG_HYST;
    if (s.eventFilterAvailable) word |= FEATURE_EVNT_FILT;
    *features = word;
    return TS770_ERROR_NONE;
}

int TS770_GetBaseResolution(int devidx, double* resolution, int* binsteps) {
    if (!ValidDeviceIndex(devidx)) return TS770_ERROR_INVALID_ARGUMENT_1;
    ApiCall call(devidx, "TS770_GetBaseResolution");
    if (int rc = call.CheckOutput(resolution, sizeof(double), 2)) return rc;
    if (int rc = call.CheckOutput(binsteps, sizeof(int), 3)) return rc;
    if (int rc = call.Enter()) return rc;
    const StateBlock& s = call.Record().state;
    // The negated test also refuses NaN, not only zero and negative values, so a record that never
    // got the module's answer fails here.
    if (!(s.baseResolutionFs > 0)) return call.Fail(TS770_ERROR_INVALID_RDATA);
    *resolution = s.baseResolutionFs / 1000.0;
    *binsteps = s.binSteps;
    return TS770_ERROR_NONE;
}

int TS770_GetNumOfInputChannels(int devidx, int* nchannels) {
    if (!ValidDeviceIndex(devidx)) return TS770_ERROR_INVALID_ARGUMENT_1;
    ApiCall call(devidx, "TS770_GetNumOfInputChannels");
    if (int rc = call.CheckOutput(nchannels, sizeof(int), 2)) return rc;
    if (int rc = call.Enter()) return rc;
    *nchannels = call.Record().state.inputChannels;
    return TS770_ERROR_NONE;
}

int TS770_GetModuleInfo(int devidx, int* modelcode, int* versioncode) {
    if (!ValidDeviceIndex(devidx)) return TS770_ERROR_INVALID_ARGUMENT_1;
    ApiCall call(devidx, "TS770_GetModuleInfo");
    if (int rc = call.CheckOutput(modelcode, sizeof(int), 2)) return rc;
    if (int rc = call.CheckOutput(versioncode, sizeof(int), 3)) return rc;
    if (int rc = call.Enter()) return rc;
    const DeviceRecord& rec = call.Record();
    ModuleVersionText parsed{};
    const char* text = reinterpret_cast<const char*>(rec.kind3[0] + kKind3VersionText);
    if (ParseVersionText(text, &parsed) != 0) return call.Fail(TS770_ERROR_INVALID_RDATA);
    const uint32_t gateware = FlashLe16(rec.kind0[0] + kKind0GwMinor);
    *modelcode = parsed.model;
    *versioncode = static_cast<int>((static_cast<uint32_t>(parsed.a) << 24) |
                                    (static_cast<uint32_t>(parsed.b) << 16) | gateware);
    return TS770_ERROR_NONE;
}

int FormatFwGwVersion(int devidx, char* text) {
    // No lock: the caller has just read the hardware information of this device. An
    // index outside the table names no record to read.
    if (!ValidDeviceIndex(devidx) || !IsOutputWritable(text, kFwGwVersionTextBytes)) return 1;
    const StateBlock& s = g_devices[devidx].state;
    return FormatVersionPairs(text, s.usbFwMajor, s.usbFwMinor, s.gwMajor, s.gwMinor);
}
