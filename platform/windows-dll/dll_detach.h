#pragma once
// What TS770Lib.dll does with the devices when it is detached from a process.
//
// Unloaded by FreeLibrary, every device index is wound down in order: its histogramming
// thread stopped (the thread runs the DLL's code, which is about to go), its streaming
// ended (no transfer may still write into the back-end's buffers), then the device
// closed. At process exit nothing is done: the other threads are already gone, possibly
// holding the locks that a stop or a close would wait for, and no USB work belongs under
// the loader lock of a dying process; the system releases the devices with the process.
//
// Portable: the operations are passed in, so that the order is tested natively.

struct DetachOps {
    int (*stopHistoThread)(int devidx);  // 0, or -1 when it did not end in time
    int (*endStreaming)(int devidx);     // transport slot 17 with mode 0
    int (*closeDevice)(int devidx);      // TS770_CloseDevice
};

// `processExit` is true when the system detaches because the process ends (DllMain's
// reserved argument not null).
void DetachDevices(bool processExit, const DetachOps& ops);
