#pragma once
// The library calls of the program, one per TS770_ function the data model, the
// windows, the service runs, the About box and the discovery use. Most act on the open
// instrument and take no device index: the program's implementation passes
// CurrentDeviceIndex (LibraryInstrumentApi). The discovery's calls name the index
// themselves, since it searches before an instrument is current. Tests pass a
// scripted fake. Results and outputs are those of the library functions.

class InstrumentApi {
  public:
    virtual ~InstrumentApi() = default;

    // identity and mode
    virtual int Initialize(int mode, int refsource) = 0;
    virtual int GetHardwareInfo(char* model, char* partno, char* version) = 0;  // 24, 8, 8 bytes
    virtual int GetSerialNumber(char* serial) = 0;                              // 8 bytes
    virtual int GetFeatures(int* features) = 0;
    virtual int GetBaseResolution(double* resolution, int* binsteps) = 0;
    virtual int GetNumOfInputChannels(int* nchannels) = 0;
    virtual int CloseDevice() = 0;

    // input and measurement settings
    virtual int SetSyncDiv(int div) = 0;
    virtual int SetSyncTrgMode(int mode) = 0;
    virtual int SetSyncEdgeTrg(int level, int edge) = 0;
    virtual int SetSyncCFD(int level, int zerocross) = 0;
    virtual int SetSyncChannelOffset(int offset) = 0;
    virtual int SetSyncDeadTime(int on, int deadtime) = 0;
    virtual int SetInputTrgMode(int channel, int mode) = 0;
    virtual int SetInputEdgeTrg(int channel, int level, int edge) = 0;
    virtual int SetInputCFD(int channel, int level, int zerocross) = 0;
    virtual int SetInputChannelOffset(int channel, int offset) = 0;
    virtual int SetInputDeadTime(int channel, int on, int deadtime) = 0;
    virtual int SetInputHysteresis(int hystcode) = 0;
    virtual int SetStopOverflow(int stopOverflow, unsigned int stopcount) = 0;
    virtual int SetBinning(int binning) = 0;
    virtual int SetOffset(int offset) = 0;
    virtual int SetTriggerOutput(int period) = 0;  // 100 ns units, 0 = off

    // measurement control and read-out
    virtual int ClearHistMem() = 0;
    virtual int StartMeas(int tacq) = 0;
    virtual int StopMeas() = 0;
    virtual int CTCStatus(int* ctcstatus) = 0;
    virtual int GetElapsedMeasTime(double* elapsed) = 0;
    virtual int GetAllHistograms(unsigned int* chcount) = 0;  // channel 0 first, 65,536 each
    virtual int GetResolution(double* resolution) = 0;
    virtual int GetAllCountRates(int* syncrate, int* cntrates) = 0;
    virtual int GetCountRate(int channel, int* rate) = 0;
    virtual int GetFlags(int* flags) = 0;
    virtual int GetWarnings(int* warnings) = 0;
    virtual int GetWarningsText(char* text, int warnings) = 0;  // 16,384 bytes

    // the service runs' time-tagged reading and the About box's module codes
    virtual int SetMarkerEnable(int en1, int en2, int en3, int en4) = 0;
    virtual int ReadFiFo(unsigned int* buffer, int* nactual) = 0;  // room for TTREADMAX
    virtual int GetModuleInfo(int* modelcode, int* versioncode) = 0;

    // the discovery: the search, the opening and the failure reports of an index
    virtual int OpenDevice(int devidx, char* serial) = 0;  // 8 bytes, not always terminated
    virtual int InitializeAt(int devidx, int mode, int refsource) = 0;
    virtual int GetHardwareInfoAt(int devidx, char* model, char* partno,
                                  char* version) = 0;  // 24, 8, 8 bytes
    virtual int CloseDeviceAt(int devidx) = 0;
    virtual int GetDebugInfoAt(int devidx, char* debuginfo) = 0;   // 16,384 bytes
    virtual int GetErrorString(char* errstring, int errcode) = 0;  // 40 bytes
};
