#pragma once
// The recording's library calls in the program: the TS770_ functions on the
// program's CurrentDeviceIndex.

#include "tttr_device.h"

class LibraryTTTRDevice : public TTTRDevice {
  public:
    int GetNumOfInputChannels(int* nchannels) override;
    int SetMarkerEdges(int me1, int me2, int me3, int me4) override;
    int SetMarkerEnable(int en1, int en2, int en3, int en4) override;
    int SetMarkerHoldoffTime(int holdofftime) override;
    int StartMeas(int tacq) override;
    int GetFlags(int* flags) override;
    int ReadFiFo(unsigned int* buffer, int* nactual) override;
    int CTCStatus(int* ctcstatus) override;
    int GetAllCountRates(int* syncrate, int* cntrates) override;
    int GetElapsedMeasTime(double* elapsed) override;
    int StopMeas() override;
};

// The program's one instance.
LibraryTTTRDevice& ProgramTTTRDevice();
