/*
 * Forwards each TTTRDevice call to the matching TS770_ function, adding the program's current
 * device index as the first argument and returning the library's result unchanged.
 */
#include "library_tttr_device.h"

#include "process_globals.h"
#include "ts770lib.h"

namespace {
// Loaded on every call, so a change of CurrentDeviceIndex applies from the next call on.
int Device() {
    return CurrentDeviceIndex.load();
}
}  // namespace

int LibraryTTTRDevice::GetNumOfInputChannels(int* nchannels) {
    return TS770_GetNumOfInputChannels(Device(), nchannels);
}
int LibraryTTTRDevice::SetMarkerEdges(int me1, int me2, int me3, int me4) {
    return TS770_SetMarkerEdges(Device(), me1, me2, me3, me4);
}
int LibraryTTTRDevice::SetMarkerEnable(int en1, int en2, int en3, int en4) {
    return TS770_SetMarkerEnable(Device(), en1, en2, en3, en4);
}
int LibraryTTTRDevice::SetMarkerHoldoffTime(int holdofftime) {
    return TS770_SetMarkerHoldoffTime(Device(), holdofftime);
}
int LibraryTTTRDevice::StartMeas(int tacq) {
    return TS770_StartMeas(Device(), tacq);
}
int LibraryTTTRDevice::GetFlags(int* flags) {
    return TS770_GetFlags(Device(), flags);
}
int LibraryTTTRDevice::ReadFiFo(unsigned int* buffer, int* nactual) {
    return TS770_ReadFiFo(Device(), buffer, nactual);
}
int LibraryTTTRDevice::CTCStatus(int* ctcstatus) {
    return TS770_CTCStatus(Device(), ctcstatus);
}
int LibraryTTTRDevice::GetAllCountRates(int* syncrate, int* cntrates) {
    return TS770_GetAllCountRates(Device(), syncrate, cntrates);
}
int LibraryTTTRDevice::GetElapsedMeasTime(double* elapsed) {
    return TS770_GetElapsedMeasTime(Device(), elapsed);
}
int LibraryTTTRDevice::StopMeas() {
    return TS770_StopMeas(Device());
}

LibraryTTTRDevice& ProgramTTTRDevice() {
    // A function-local static, built on the first call with thread-safe initialisation, so every
    // caller shares this one object for the program's lifetime.
    static LibraryTTTRDevice device;
    return device;
}
