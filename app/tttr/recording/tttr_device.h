#pragma once
// The library calls of a time-tagged recording, without the device index: the
// program's implementation (LibraryTTTRDevice) passes CurrentDeviceIndex, tests and
// benchmarks pass fakes. Results and outputs are those of the TS770_ functions.

class TTTRDevice {
  public:
    virtual ~TTTRDevice() = default;

    virtual int GetNumOfInputChannels(int* nchannels) = 0;
    virtual int SetMarkerEdges(int me1, int me2, int me3, int me4) = 0;
    virtual int SetMarkerEnable(int en1, int en2, int en3, int en4) = 0;
    virtual int SetMarkerHoldoffTime(int holdofftime) = 0;  // ns
    virtual int StartMeas(int tacq) = 0;                    // ms
    virtual int GetFlags(int* flags) = 0;
    // buffer holds TTREADMAX records; nactual receives the records read.
    virtual int ReadFiFo(unsigned int* buffer, int* nactual) = 0;
    virtual int CTCStatus(int* ctcstatus) = 0;  // 1: the acquisition time is over
    virtual int GetAllCountRates(int* syncrate, int* cntrates) = 0;
    virtual int GetElapsedMeasTime(double* elapsed) = 0;  // ms
    virtual int StopMeas() = 0;
};
