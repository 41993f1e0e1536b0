#pragma once
// Finding, opening and initialising the instrument, and reporting library failures.
//
// The functions call the programming library through the program's InstrumentApi
// (tests pass a scripted one); the process-wide values they set (device index, serial
// and model texts) are passed in DeviceSlot so that this code does not own them.

#include <atomic>
#include <string>

#include "discovery_ui.h"

class InstrumentApi;

// The program's process-wide values of the open instrument.
struct DeviceSlot {
    std::atomic<int>& currentDeviceIndex;  // -1 while none is open
    std::string& serialText;               // "nodev" before each open attempt
    std::string& modelText;                // model text of the initialised instrument
};

// Instruments found in use by another program by the last search that found no free one.
extern int BusyDeviceCount;

// Sizes of the buffers the library fills.
constexpr int kSerialTextBytes = 8;
constexpr int kModelTextBytes = 24;
constexpr int kPartNumberBytes = 8;
constexpr int kVersionTextBytes = 8;
constexpr int kErrorNameBytes = 40;
constexpr int kDebugInfoBytes = 16384;

// Searches device indices 0..7 for a free instrument (only while none is open),
// then initialises it in the given mode with the reference source. Returns 0 or a
// library error code; reports progress through ui.SetSplashStatus.
int OpenAndInitializeDevice(InstrumentApi& api, DeviceSlot& slot, DiscoveryUi& ui, int mode,
                            int refsource);

// The model's identity texts that opening fills.
struct OpenedHardware {
    char model[kModelTextBytes] = {};
    char version[kVersionTextBytes] = {};
};

// The whole opening at start-up or on reconfiguration: opens and initialises in
// histogramming mode, explains any failure in one box (with a retry for a failed
// reference clock switch), reads the hardware texts. Returns the hardware-active
// flag (1 = instrument ready).
int OpenHardware(InstrumentApi& api, DeviceSlot& slot, DiscoveryUi& ui, int refsource,
                 OpenedHardware* hardware);

// Shows a failure of a library call: its error name, and on request the library's
// debug information. One box at a time: a failure while a box of this function is
// open is not shown. Codes >= 0 show nothing.
void ReportApiError(InstrumentApi& api, DiscoveryUi& ui, int deviceIndex, int code);

// The library's debug report of the device ("" when the library cannot give one).
std::string GetDebugInfoText(InstrumentApi& api, int deviceIndex);

// The library's name of an error code.
std::string ErrorName(InstrumentApi& api, int code);
