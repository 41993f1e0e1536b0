/*
 * Forwards each InstrumentApi call to the TS770_ function of the same name and returns the
 * library's code unchanged. Methods without an index parameter pass the device index read from
 * CurrentDeviceIndex at the moment of the call, so a change of that index applies to the next call
 * without needing a new object. OpenDevice and the methods ending in At take the index from their
 * caller, and GetErrorString passes no index. ProgramInstrumentApi hands out one shared instance.
 */
#include "library_instrument_api.h"

#include "process_globals.h"
#include "ts770lib.h"

namespace {
// load() reads the index anew on every call, and no copy of it is kept here.
int Dev() {
    return CurrentDeviceIndex.load();
}
}  // namespace

// This is a function-local static: it is built on the first call, built only once even if first
// calls happen concurrently, and kept until the program ends.
LibraryInstrumentApi& ProgramInstrumentApi() {
    static LibraryInstrumentApi api;
    return api;
}

// This is the same library call as InitializeAt, but with the current index.
int LibraryInstrumentApi::Initialize(int mode, int refsource) {
    return TS770_Initialize(Dev(), mode, refsource);
}

// Fills the caller's three buffers, whose sizes the caller must provide.
int LibraryInstrumentApi::GetHardwareInfo(char* model, char* partno, char* version) {
    return TS770_GetHardwareInfo(Dev(), model, partno, version);
}

int LibraryInstrumentApi::GetSerialNumber(char* serial) {
    return TS770_GetSerialNumber(Dev(), serial);
}

int LibraryInstrumentApi::GetFeatures(int* features) {
    return TS770_GetFeatures(Dev(), features);
}

int LibraryInstrumentApi::GetBaseResolution(double* resolution, int* binsteps) {
    return TS770_GetBaseResolution(Dev(), resolution, binsteps);
}

int LibraryInstrumentApi::GetNumOfInputChannels(int* nchannels) {
    return TS770_GetNumOfInputChannels(Dev(), nchannels);
}

int LibraryInstrumentApi::CloseDevice() {
    return TS770_CloseDevice(Dev());
}

int LibraryInstrumentApi::SetSyncDiv(int div) {
    return TS770_SetSyncDiv(Dev(), div);
}

int LibraryInstrumentApi::SetSyncTrgMode(int mode) {
    return TS770_SetSyncTrgMode(Dev(), mode);
}

int LibraryInstrumentApi::SetSyncEdgeTrg(int level, int edge) {
    return TS770_SetSyncEdgeTrg(Dev(), level, edge);
}

int LibraryInstrumentApi::SetSyncCFD(int level, int zerocross) {
    return TS770_SetSyncCFD(Dev(), level, zerocross);
}

int LibraryInstrumentApi::SetSyncChannelOffset(int offset) {
    return TS770_SetSyncChannelOffset(Dev(), offset);
}

// on and deadtime pass through as given; ApplyDeadTime sends 800 ps with on set to 0.
int LibraryInstrumentApi::SetSyncDeadTime(int on, int deadtime) {
    return TS770_SetSyncDeadTime(Dev(), on, deadtime);
}

int LibraryInstrumentApi::SetInputTrgMode(int channel, int mode) {
    return TS770_SetInputTrgMode(Dev(), channel, mode);
}

int LibraryInstrumentApi::SetInputEdgeTrg(int channel, int level, int edge) {
    return TS770_SetInputEdgeTrg(Dev(), channel, level, edge);
}

int LibraryInstrumentApi::SetInputCFD(int channel, int level, int zerocross) {
    return TS770_SetInputCFD(Dev(), channel, level, zerocross);
}

int LibraryInstrumentApi::SetInputChannelOffset(int channel, int offset) {
    return TS770_SetInputChannelOffset(Dev(), channel, offset);
}

int LibraryInstrumentApi::SetInputDeadTime(int channel, int on, int deadtime) {
    return TS770_SetInputDeadTime(Dev(), channel, on, deadtime);
}

int LibraryInstrumentApi::SetInputHysteresis(int hystcode) {
    return TS770_SetInputHysteresis(Dev(), hystcode);
}

// stopcount keeps its unsigned type all the way to the library.
int LibraryInstrumentApi::SetStopOverflow(int stopOverflow, unsigned int stopcount) {
    return TS770_SetStopOverflow(Dev(), stopOverflow, stopcount);
}

int LibraryInstrumentApi::SetBinning(int binning) {
    return TS770_SetBinning(Dev(), binning);
}

int LibraryInstrumentApi::SetOffset(int offset) {
    return TS770_SetOffset(Dev(), offset);
}

// The period is passed unchanged. UpdateTriggerOutputFor has already divided it by 100, and sends
// 0 to switch the output off.
int LibraryInstrumentApi::SetTriggerOutput(int period) {
    return TS770_SetTriggerOutput(Dev(), period);
}

int LibraryInstrumentApi::ClearHistMem() {
    return TS770_ClearHistMem(Dev());
}

int LibraryInstrumentApi::StartMeas(int tacq) {
    return TS770_StartMeas(Dev(), tacq);
}

int LibraryInstrumentApi::StopMeas() {
    return TS770_StopMeas(Dev());
}

int LibraryInstrumentApi::CTCStatus(int* ctcstatus) {
    return TS770_CTCStatus(Dev(), ctcstatus);
}

int LibraryInstrumentApi::GetElapsedMeasTime(double* elapsed) {
    return TS770_GetElapsedMeasTime(Dev(), elapsed);
}

// Fills the caller's buffer with every channel's histogram, channel 0 first; the caller must size
// the buffer for all of them.
int LibraryInstrumentApi::GetAllHistograms(unsigned int* chcount) {
    return TS770_GetAllHistograms(Dev(), chcount);
}

int LibraryInstrumentApi::GetResolution(double* resolution) {
    return TS770_GetResolution(Dev(), resolution);
}

int LibraryInstrumentApi::GetAllCountRates(int* syncrate, int* cntrates) {
    return TS770_GetAllCountRates(Dev(), syncrate, cntrates);
}

int LibraryInstrumentApi::GetCountRate(int channel, int* rate) {
    return TS770_GetCountRate(Dev(), channel, rate);
}

int LibraryInstrumentApi::GetFlags(int* flags) {
    return TS770_GetFlags(Dev(), flags);
}

int LibraryInstrumentApi::GetWarnings(int* warnings) {
    return TS770_GetWarnings(Dev(), warnings);
}

int LibraryInstrumentApi::GetWarningsText(char* text, int warnings) {
    return TS770_GetWarningsText(Dev(), text, warnings);
}

int LibraryInstrumentApi::SetMarkerEnable(int en1, int en2, int en3, int en4) {
    return TS770_SetMarkerEnable(Dev(), en1, en2, en3, en4);
}

int LibraryInstrumentApi::ReadFiFo(unsigned int* buffer, int* nactual) {
    return TS770_ReadFiFo(Dev(), buffer, nactual);
}

int LibraryInstrumentApi::GetModuleInfo(int* modelcode, int* versioncode) {
    return TS770_GetModuleInfo(Dev(), modelcode, versioncode);
}

// Takes the index from the caller rather than from CurrentDeviceIndex, along with a buffer for the
// serial text.
int LibraryInstrumentApi::OpenDevice(int devidx, char* serial) {
    return TS770_OpenDevice(devidx, serial);
}

int LibraryInstrumentApi::InitializeAt(int devidx, int mode, int refsource) {
    return TS770_Initialize(devidx, mode, refsource);
}

int LibraryInstrumentApi::GetHardwareInfoAt(int devidx, char* model, char* partno, char* version) {
    return TS770_GetHardwareInfo(devidx, model, partno, version);
}

int LibraryInstrumentApi::CloseDeviceAt(int devidx) {
    return TS770_CloseDevice(devidx);
}

int LibraryInstrumentApi::GetDebugInfoAt(int devidx, char* debuginfo) {
    return TS770_GetDebugInfo(devidx, debuginfo);
}

// This is the only call that names no device.
int LibraryInstrumentApi::GetErrorString(char* errstring, int errcode) {
    return TS770_GetErrorString(errstring, errcode);
}
