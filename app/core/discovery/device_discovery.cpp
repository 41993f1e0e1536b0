#include "device_discovery.h"

#include <cstdio>
#include <cstring>

#include "instrument_api.h"
#include "lost_instrument.h"
#include "ts770lib.h"

int BusyDeviceCount = 0;

namespace {

std::string DeviceNumber(int index) {
    char text[16];
    std::snprintf(text, sizeof text, "#%1d", index);
    return text;
}

std::string NoFreeDeviceStatus(int busy) {
    if (busy == 0) return "Looking for devices...\nFailed. No device found.";
    if (busy == 1)
        return "Looking for devices...\nFailed. No free device found.\nNote: 1 busy device was "
               "found.";
    char text[128];
    std::snprintf(
        text, sizeof text,
        "Looking for devices...\nFailed. No free device found.\nNote: %1d busy devices were found.",
        busy);
    return text;
}

// Tries indices 0..7; on success the index is current and its serial text kept.
int SearchFreeDevice(InstrumentApi& api, DeviceSlot& slot, DiscoveryUi& ui) {
    ui.SetSplashStatus("Looking for devices...");
    int busy = 0;
    for (int i = 0; i < MAXDEVNUM; ++i) {
        slot.serialText = "nodev";
        char serial[kSerialTextBytes + 1] = {};  // one spare byte keeps the text terminated
        int rc = api.OpenDevice(i, serial);
        if (rc == TS770_ERROR_NONE) {
            slot.serialText = serial;
            slot.currentDeviceIndex = i;
            ui.SetSplashStatus("Successfully opened device " + DeviceNumber(i) +
                               "\nInitializing the device...");
            return TS770_ERROR_NONE;
        }
        if (rc == TS770_ERROR_DEVICE_BUSY) {
            ++busy;
        } else if (rc != TS770_ERROR_DEVICE_OPEN_FAIL) {
            return rc;  // anything else ends the search; no device is current
        }
    }
    slot.currentDeviceIndex = -1;
    BusyDeviceCount = busy;
    ui.SetSplashStatus(NoFreeDeviceStatus(busy));
    return TS770_ERROR_DEVICE_OPEN_FAIL;
}

int Initialize(InstrumentApi& api, DiscoveryUi& ui, int index, int mode, int refsource) {
    int rc = api.InitializeAt(index, mode, refsource);
    if (rc != TS770_ERROR_NONE) {
        ui.SetSplashStatus("Device initialization failed with\nerror " + ErrorName(api, rc));
    }
    return rc;
}

void ReportInitialized(DiscoveryUi& ui, int index, const std::string& model,
                       const std::string& serial) {
    ui.SetSplashStatus("Successfully initialized device " + DeviceNumber(index) + "\n" + model +
                       "  S/N " + serial + "\nConfiguring...");
}

// The model text as the library wrote it, never reading past the buffer.
std::string BoundedText(const char* buffer, size_t size) {
    return std::string(buffer, strnlen(buffer, size));
}

}  // namespace

int OpenAndInitializeDevice(InstrumentApi& api, DeviceSlot& slot, DiscoveryUi& ui, int mode,
                            int refsource) {
    char model[kModelTextBytes] = {};
    char partno[kPartNumberBytes] = {};
    char version[kVersionTextBytes] = {};

    int index = slot.currentDeviceIndex;
    if (index < 0) {
        int rc = SearchFreeDevice(api, slot, ui);
        if (rc != TS770_ERROR_NONE) return rc;
        index = slot.currentDeviceIndex;
        rc = Initialize(api, ui, index, mode, refsource);
        if (rc != TS770_ERROR_NONE) return rc;  // the device stays open and current
        rc = api.GetHardwareInfoAt(index, model, partno, version);
        if (rc != TS770_ERROR_NONE) return rc;
        std::string modelText = BoundedText(model, sizeof model);
        if (modelText != "Tessarin 770" && modelText != "Tessarin 770 2P")
            return TS770_ERROR_DEVICE_VERSION_MISMATCH;
        slot.modelText = modelText;
        ReportInitialized(ui, index, modelText, slot.serialText);
        return TS770_ERROR_NONE;
    }

    // An instrument is open already: initialise it again, no search and no model check.
    ui.SetSplashStatus("Initializing device " + DeviceNumber(index) + "...");
    int rc = Initialize(api, ui, index, mode, refsource);
    if (rc == TS770_ERROR_NONE) rc = api.GetHardwareInfoAt(index, model, partno, version);
    if (rc == TS770_ERROR_NONE) {
        slot.modelText = BoundedText(model, sizeof model);
        ReportInitialized(ui, index, slot.modelText, slot.serialText);
        return TS770_ERROR_NONE;
    }
    // Any other failure of an instrument that is there (a mailbox time-out, a failed
    // clock switch) is reported on the same device, which stays open.
    if (!FailsOnLostInstrument(rc)) return rc;
    // The kept instrument is gone: closed after its loss, or its link failed. It may be
    // plugged in again, under this index or another, so the instruments are searched
    // anew (with the model check of a first open).
    api.CloseDeviceAt(index);
    slot.currentDeviceIndex = -1;
    return OpenAndInitializeDevice(api, slot, ui, mode, refsource);
}
