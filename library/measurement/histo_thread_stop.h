#pragma once
// Stopping a device's histogramming thread. TS770_Initialize and TS770_CloseDevice call
// it before they take the API lock, so that a re-initialisation or a close never leaves
// a thread draining a device whose state it is resetting or whose transport is gone.
//
// When the thread state is 1 it becomes 2 (stop requested); then the call waits for the
// thread to end (state 0) for at most 10 s. Returns 0 (also at once when no thread
// runs) or -1 when the thread did not end in time.
int StopHistoThread(int devidx);

// Milliseconds since the device's histogramming thread last ended, or -1 when none has
// run since the library was loaded. The thread still runs a few instructions of the
// library after that moment, which a library about to be unloaded must wait out.
double MsSinceHistoThreadEnded(int devidx);
