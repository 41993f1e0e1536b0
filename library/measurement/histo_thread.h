#pragma once
// The histogramming thread: one per running histogram measurement of a device. It
// drains the bulk stream into the host histogram under the acquisition lock, one
// round at a time (status read, FIFO level, bulk read, binning), and reports what it
// saw through the thread flag word. StopHistoThread (histo_thread_stop.h) ends it.
//
// Thread result (DeviceRecord::threadResult), kept until the next start so that a
// failure that ended the thread stays visible to TS770_GetFlags:
//   0 no failure, -1 acquisition lock not had (FLAG_SOFTERROR),
//   -2 status read failed, -3 FIFO level or bulk read failed (FLAG_SYSERROR).

#include "histo_thread_stop.h"

constexpr int kThreadResultLock = -1;
constexpr int kThreadResultStatus = -2;
constexpr int kThreadResultTransfer = -3;

// Rounds after a stop request at most (the thread ends on the next one).
constexpr int kStopDrainRounds = 100;

// Sets the thread state to 1 and starts the thread for the device. 0, or
// TS770_ERROR_CREATETHREAD_FAIL with the state back at 0.
int StartHistoThread(int devidx);

// The thread procedure; `devidxField` points at the record's device index.
void HistoThread(const int* devidxField);
