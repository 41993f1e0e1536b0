/*
 * Builds the box texts for a failed instrument open and runs the whole opening. OpenHardware opens
 * in histogramming mode and shows one failure box, looping only while the user retries a failed
 * reference clock switch. On success it reads the model and version texts into the caller's
 * buffers. The library's debug report is fetched only for codes without their own explanation. The
 * firmware-update offer is checked after the open, whatever its result.
 */
#include <cstdio>
#include <cstring>
#include <memory>

#include "device_discovery.h"
#include "failure_text.h"
#include "firmware_update_logic.h"
#include "instrument_api.h"
#include "ts770lib.h"

namespace {

// Shown alone for TS770_ERROR_REFSEL_FAIL, with no head line and no closing sentence, in the box
// that offers Retry and Cancel.
const char* const kRefSelFailText =
    "The Tessarin 770 software is set to use an external 10 MHz\n"
    "reference clock but switching to the external clock failed.\n\n"
    "If you forgot to connect the external 10 MHz clock you may \n"
    "now connect it and click RETRY.\n\n"
    "If you click CANCEL the software will run with hardware disabled.\n"
    "You can then use the software settings button on the toolbar \n"
    "to change the clock source selection.\n";

}  // namespace

std::string OpenFailureHeadLine(InstrumentApi& api, int rc) {
    return "TS770_Init:    " + ErrorName(api, rc) + "\n";
}

std::string OpenFailureExplanation(int rc, int busyDevices, const std::string& debugInfo) {
    switch (rc) {
        case TS770_ERROR_DEVICE_BUSY:
            return "\nAnother program is using the Tessarin 770 device(s).";
        case TS770_ERROR_INSTANCE_RUNNING:
            return "\nAnother software instance is already running.";
        case TS770_ERROR_DEVICE_OPEN_FAIL:
            // busyDevices is BusyDeviceCount, from the last search that found no free instrument;
            // zero or less means none was found in use.
            if (busyDevices <= 0) {
                return "\nCould not open any Tessarin 770 device.\nIs there one connected and "
                       "switched on?\n"
                       "Has the device driver been installed?";
            }
            if (busyDevices == 1) {
                return "\nCould not open any Tessarin 770 device.\nNote: one device was found but "
                       "it is already in use.";
            } else {
                // 128 bytes hold the fixed text and any int, and snprintf cuts rather than
                // overruns; 3 gives "Note: 3 devices were found but already in use."
                char text[128];
                std::snprintf(text, sizeof text,
                              "\nCould not open any Tessarin 770 device.\nNote: %1d devices were "
                              "found but already in use.",
                              busyDevices);
                return text;
            }
        case TS770_ERROR_USB_HISPEED_FAIL:
            return "\nThe Tessarin 770 device is not running in USB 3.0 Super Speed \nor at least "
                   "USB 2.0 High Speed "
                   "Mode.\nPlease check: Is it attached to a USB 3.0 port?\nAre the correct host "
                   "controller drivers "
                   "installed?\nAre outdated cables or hubs being used?";
        case TS770_ERROR_DEVICE_VERSION_MISMATCH:
            return "\nMismatch between hardware/firmware and software version.\nMake sure you are "
                   "using the latest "
                   "software!";
        case TS770_ERROR_USB_DRIVERVER_MISMATCH:
            return "\nMismatch between driver and software version.\nMake sure you are using the "
                   "latest software!";
        case TS770_ERROR_MODFWVER_MISMATCH:
        case TS770_ERROR_MODFWVER_TOO_HIGH:
            return "\nMismatch between module firmware and software version.\nMake sure you are "
                   "using the latest "
                   "software!";
        default:
            // Every code without its own case lands here and shows the library's debug report,
            // which OpenHardware fetches only for such codes.
            return "\n" + debugInfo + "\nYou can copy this message to the clipboard with Ctrl+C.";
    }
}

std::string OpenFailureText(InstrumentApi& api, int rc, int busyDevices,
                            const std::string& debugInfo) {
    // Handled before the table, whose default would show debug information for this code; this
    // text also ends without the hardware-disabled sentence.
    if (rc == TS770_ERROR_MODFWVER_TOO_LOW) {
        return OpenFailureHeadLine(api, rc) + "\n" +
               "The firmware of your Tessarin 770 device is too old for running this software. " +
               "Please try Help -> Check for Updates \nor contact support.\n";
    }
    if (rc == TS770_ERROR_REFSEL_FAIL) return kRefSelFailText;
    return OpenFailureHeadLine(api, rc) + OpenFailureExplanation(rc, busyDevices, debugInfo) +
           "\n\nThe software will run with hardware disabled.";
}

int OpenHardware(InstrumentApi& api, DeviceSlot& slot, DiscoveryUi& ui, int refsource,
                 OpenedHardware* hardware) {
    // The firmware-update dialog lives as long as this open.
    const std::unique_ptr<FirmwareUpdateOffer> firmwareUpdate = ui.MakeFirmwareUpdateOffer();
    int rc = OpenAndInitializeDevice(api, slot, ui, MODE_HIST, refsource);
    // Any non-zero result is a failure that the user is told about; only the failed
    // switch to the external clock offers a retry.
    while (rc != TS770_ERROR_NONE) {
        // Paused before every box, including the box after each retry.
        ui.Pause(200);
        std::string debugInfo;
        // Must name exactly the codes that have their own text below. A code listed here but
        // missing from the table would show an empty debug line.
        bool explainedByTable =
            rc == TS770_ERROR_DEVICE_BUSY || rc == TS770_ERROR_INSTANCE_RUNNING ||
            rc == TS770_ERROR_DEVICE_OPEN_FAIL || rc == TS770_ERROR_USB_HISPEED_FAIL ||
            rc == TS770_ERROR_DEVICE_VERSION_MISMATCH || rc == TS770_ERROR_USB_DRIVERVER_MISMATCH ||
            rc == TS770_ERROR_MODFWVER_MISMATCH || rc == TS770_ERROR_MODFWVER_TOO_HIGH ||
            rc == TS770_ERROR_MODFWVER_TOO_LOW || rc == TS770_ERROR_REFSEL_FAIL;
        // Uses the device index the failed attempt left, which can be -1 when nothing is open.
        if (!explainedByTable) debugInfo = GetDebugInfoText(api, slot.currentDeviceIndex);
        std::string text = OpenFailureText(api, rc, BusyDeviceCount, debugInfo);
        // Every other failure gets one OK box and leaves the loop with rc still non-zero.
        if (rc != TS770_ERROR_REFSEL_FAIL) {
            ui.ShowMessage(text, BoxKind::OkExclamation);
            break;
        }
        // Any answer but Retry leaves rc at REFSEL_FAIL, so the hardware stays inactive; Retry
        // repeats the whole open, and the loop then judges the new result.
        if (ui.ShowMessage(text, BoxKind::RetryCancelExclamation) != BoxAnswer::Retry) break;
        rc = OpenAndInitializeDevice(api, slot, ui, MODE_HIST, refsource);
    }
    int hardwareActive = rc == TS770_ERROR_NONE ? 1 : 0;

    if (hardwareActive) {
        char partno[kPartNumberBytes] = {};
        char model[kModelTextBytes] = {};
        char version[kVersionTextBytes] = {};
        // A failure to read the texts is reported but does not clear hardwareActive, and the
        // caller's buffers keep their old contents.
        int info = api.GetHardwareInfoAt(slot.currentDeviceIndex, model, partno, version);
        if (info != TS770_ERROR_NONE) {
            ReportApiError(api, ui, slot.currentDeviceIndex, info);
        } else if (hardware) {
            // Whole buffers are copied and then their last byte is forced to zero, so each text
            // ends inside its fixed size even when the library filled every byte.
            std::memcpy(hardware->model, model, sizeof model);
            std::memcpy(hardware->version, version, sizeof version);
            hardware->model[kModelTextBytes - 1] = '\0';
            hardware->version[kVersionTextBytes - 1] = '\0';
        }
    }
    // The dialog's check answers "not outdated", so this offer is not made.
    if (firmwareUpdate && firmwareUpdate->IsUpdateNeeded() != 0) {
        ui.ShowMessage(service::kFirmwareOutdatedText, BoxKind::OkExclamation);
        firmwareUpdate->ShowDialog();
    }
    return hardwareActive;
}
