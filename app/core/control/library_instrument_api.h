/*
 * Declares the InstrumentApi implementation backed by the device library, and the accessor to its
 * one program-wide instance. Every method is an override, so code that holds an InstrumentApi
 * reaches the library through this class, and other InstrumentApi implementations can take its
 * place.
 */
#pragma once
// The library calls of the program: the TS770_ functions with the program's
// CurrentDeviceIndex, or with the index the discovery names.

#include "instrument_api.h"

// Holds no state: each method forwards straight to the library and returns its code.
class LibraryInstrumentApi : public InstrumentApi {
  public:
    int Initialize(int mode, int refsource) override;
    int GetHardwareInfo(char* model, char* partno, char* version) override;
    int GetSerialNumber(char* serial) override;
    int GetFeatures(int* features) override;
    int GetBaseResolution(double* resolution, int* binsteps) override;
    int GetNumOfInputChannels(int* nchannels) override;
    int CloseDevice() override;
    int SetSyncDiv(int div) override;
    int SetSyncTrgMode(int mode) override;
    int SetSyncEdgeTrg(int level, int edge) override;
    int SetSyncCFD(int level, int zerocross) override;
    int SetSyncChannelOffset(int offset) override;
    int SetSyncDeadTime(int on, int deadtime) override;
    int SetInputTrgMode(int channel, int mode) override;
    int SetInputEdgeTrg(int channel, int level, int edge) override;
    int SetInputCFD(int channel, int level, int zerocross) override;
    int SetInputChannelOffset(int channel, int offset) override;
    int SetInputDeadTime(int channel, int on, int deadtime) override;
    int SetInputHysteresis(int hystcode) override;
    int SetStopOverflow(int stopOverflow, unsigned int stopcount) override;
    int SetBinning(int binning) override;
    int SetOffset(int offset) override;
    int SetTriggerOutput(int period) override;
    int ClearHistMem() override;
    int StartMeas(int tacq) override;
    int StopMeas() override;
    int CTCStatus(int* ctcstatus) override;
    int GetElapsedMeasTime(double* elapsed) override;
    int GetAllHistograms(unsigned int* chcount) override;
    int GetResolution(double* resolution) override;
    int GetAllCountRates(int* syncrate, int* cntrates) override;
    int GetCountRate(int channel, int* rate) override;
    int GetFlags(int* flags) override;
    int GetWarnings(int* warnings) override;
    int GetWarningsText(char* text, int warnings) override;
    int SetMarkerEnable(int en1, int en2, int en3, int en4) override;
    int ReadFiFo(unsigned int* buffer, int* nactual) override;
    int GetModuleInfo(int* modelcode, int* versioncode) override;
    // These five methods take the device index explicitly instead of using CurrentDeviceIndex.
    int OpenDevice(int devidx, char* serial) override;
    int InitializeAt(int devidx, int mode, int refsource) override;
    int GetHardwareInfoAt(int devidx, char* model, char* partno, char* version) override;
    int CloseDeviceAt(int devidx) override;
    int GetDebugInfoAt(int devidx, char* debuginfo) override;
    // Passes no device index; it fills errstring for errcode.
    int GetErrorString(char* errstring, int errcode) override;
};

// The program's one instance.
LibraryInstrumentApi& ProgramInstrumentApi();
