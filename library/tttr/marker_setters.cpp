// Overflow compression and the marker inputs (edges, enables, hold-off).
//
// The marker setters build the new marker word from the kept values with one of them
// replaced, send it, and keep the new value only once the instrument acknowledged it:
// a refused or lost command leaves the record describing what the instrument still has.

#include <cstdint>

#include "frame.h"
#include "registers.h"
#include "ts770lib.h"
#include "tttr/tttr_common.h"

namespace {

// Which kept value a marker setter replaces.
enum class MarkerField { kHoldoff, kEdges, kEnables };

// Steps 3 to 8 for a marker setter, then the marker word command with `field` replaced
// by `value` (the kept values are read under the API lock). The new value is kept only
// after the acknowledgement.
int SendMarkerWord(ApiCall& call, MarkerField field, unsigned value) {
    if (int rc = call.Enter()) return rc;
    DeviceRecord& rec = call.Record();
    if (rec.state.mode == MODE_HIST) return call.Fail(TS770_ERROR_INVALID_MODE);
    if (int rc = call.TakeAcqLock()) return rc;
    uint16_t holdoff = rec.state.markerHoldoff;
    uint8_t edges = rec.state.markerEdges;
    uint8_t enables = rec.state.markerEnables;
    switch (field) {
        case MarkerField::kHoldoff:
            holdoff = static_cast<uint16_t>(value);
            break;
        case MarkerField::kEdges:
            edges = static_cast<uint8_t>(value);
            break;
        case MarkerField::kEnables:
            enables = static_cast<uint8_t>(value);
            break;
    }
    rec.regs.marker = tttr::MarkerWord(rec.regs.marker, holdoff, edges, enables);
    if (int rc = MbCommand(call.DeviceIndex(), reg::kMarker, &rec.regs.marker, 4,
                           tttr::kCommandPauseMs, tttr::kCommandTries)) {
        return call.Fail(rc);
    }
    rec.state.markerHoldoff = holdoff;
    rec.state.markerEdges = edges;
    rec.state.markerEnables = enables;
    return TS770_ERROR_NONE;
}

// Four 0/1 arguments (arguments 2 to 5) as a nibble; -1 with the failing code in *rc.
int Nibble(ApiCall& call, const int (&bits)[4], int* rc) {
    int nibble = 0;
    for (int i = 0; i < 4; ++i) {
        if (static_cast<unsigned>(bits[i]) > 1u) {
            *rc = call.Fail(InvalidArgument(i + 2));
            return -1;
        }
        nibble |= bits[i] << i;
    }
    return nibble;
}

}  // namespace

int TS770_SetOflCompression(int devidx, int holdtime) {
    if (!ValidDeviceIndex(devidx)) return TS770_ERROR_INVALID_ARGUMENT_1;
    ApiCall call(devidx, "TS770_SetOflCompression");
    if (holdtime < HOLDTIMEMIN || holdtime > HOLDTIMEMAX) {
        return call.Fail(TS770_ERROR_INVALID_ARGUMENT_2);
    }
    if (int rc = call.Enter()) return rc;
    if (int rc = call.TakeAcqLock()) return rc;
    DeviceRecord& rec = call.Record();
    rec.regs.oflCompression = static_cast<uint32_t>(holdtime) & 0xFFu;
    if (RegWrite(devidx, reg::kOflCompression, &rec.regs.oflCompression, 4) != 0) {
        return call.Fail(TS770_ERROR_USB_VCMD_FAIL);
    }
    return TS770_ERROR_NONE;
}

int TS770_SetMarkerHoldoffTime(int devidx, int holdofftime) {
    if (!ValidDeviceIndex(devidx)) return TS770_ERROR_INVALID_ARGUMENT_1;
    ApiCall call(devidx, "TS770_SetMarkerHoldoffTime");
    if (static_cast<unsigned>(holdofftime) > static_cast<unsigned>(HOLDOFFMAX)) {
        return call.Fail(TS770_ERROR_INVALID_ARGUMENT_2);
    }
    return SendMarkerWord(call, MarkerField::kHoldoff, static_cast<unsigned>(holdofftime) / 100u);
}

int TS770_SetMarkerEdges(int devidx, int me1, int me2, int me3, int me4) {
    if (!ValidDeviceIndex(devidx)) return TS770_ERROR_INVALID_ARGUMENT_1;
    ApiCall call(devidx, "TS770_SetMarkerEdges");
    int rc = 0;
    const int edges = Nibble(call, {me1, me2, me3, me4}, &rc);
    if (edges < 0) return rc;
    return SendMarkerWord(call, MarkerField::kEdges, static_cast<unsigned>(edges));
}

int TS770_SetMarkerEnable(int devidx, int en1, int en2, int en3, int en4) {
    if (!ValidDeviceIndex(devidx)) return TS770_ERROR_INVALID_ARGUMENT_1;
    ApiCall call(devidx, "TS770_SetMarkerEnable");
    int rc = 0;
    const int enables = Nibble(call, {en1, en2, en3, en4}, &rc);
    if (enables < 0) return rc;
    return SendMarkerWord(call, MarkerField::kEnables, static_cast<unsigned>(enables));
}
